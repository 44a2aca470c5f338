/*
 * Expands a template into a WString at run time, from arguments already reduced to Arg records.
 * Format copies plain text through and, at each conversion, has ParseSpec fill a Conversion and
 * takes the next argument in order. Integers are built digit by digit, while reals are left to
 * snprintf with a rebuilt narrow template. Text, characters and integers end in Emit, which pads
 * them to the field width. Everything is appended to one output string passed down by reference.
 */
#include "base/wformat.h"

#include <cstdio>
#include <string>

namespace salvor::wformat_detail {
namespace {

void Pad(std::u16string& out, size_t count, char16_t c) { out.append(count, c); }

// Places `body` (sign/prefix already split off) in a field of the conversion's width.
void Emit(std::u16string& out, const Conversion& conv, std::u16string_view prefix, std::u16string_view body,
          bool zeroPadAllowed) {
  const size_t used = prefix.size() + body.size();
  const size_t width = conv.width > 0 ? static_cast<size_t>(conv.width) : 0;
  // Compared before subtracting, since size_t would wrap when the content is wider than the field;
  // such content is written whole.
  const size_t fill = width > used ? width - used : 0;
  if (conv.leftAlign) {
    out += prefix;
    out += body;
    Pad(out, fill, u' ');
  } else if (conv.zero && zeroPadAllowed) {
    // Zeros go between sign and digits: -42 with %05d has used = 3 and fill = 2, which gives
    // -0042.
    out += prefix;
    Pad(out, fill, u'0');
    out += body;
  } else {
    Pad(out, fill, u' ');
    out += prefix;
    out += body;
  }
}

void FormatInteger(std::u16string& out, const Conversion& conv, const Arg& arg) {
  // Reinterpret at the conversion's width, as printf does.
  uint64_t magnitude;
  bool negative = false;
  const bool isSignedConversion = conv.conversion == 'd' || conv.conversion == 'i';
  if (conv.longLong) {
    const uint64_t bits = static_cast<uint64_t>(arg.integer);
    if (isSignedConversion && static_cast<int64_t>(bits) < 0) {
      negative = true;
      magnitude = ~bits + 1;
    } else {
      magnitude = bits;
    }
  } else {
    // Only the low 32 bits count: -5 becomes 0xFFFFFFFB, which %d turns into 5 with a minus sign
    // and %x prints as fffffffb. Negating in unsigned arithmetic also covers the smallest int32_t,
    // whose magnitude 2147483648 has no signed 32-bit form.
    const uint32_t bits = static_cast<uint32_t>(arg.integer);
    if (isSignedConversion && static_cast<int32_t>(bits) < 0) {
      negative = true;
      magnitude = static_cast<uint32_t>(~bits + 1);
    } else {
      magnitude = bits;
    }
  }
  const unsigned base = (conv.conversion == 'x' || conv.conversion == 'X') ? 16 : 10;
  const char* digitsOf = conv.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string digits;
  // The body runs at least once, so the value 0 still yields the digit 0.
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(digitsOf[magnitude % base]));
    magnitude /= base;
  } while (magnitude != 0);
  if (conv.precision == 0 && digits == u"0") digits.clear();
  if (conv.precision > 0 && digits.size() < static_cast<size_t>(conv.precision))
    digits.insert(0, static_cast<size_t>(conv.precision) - digits.size(), u'0');
  std::u16string prefix;
  if (negative) prefix = u"-";
  else if (isSignedConversion && conv.plus) prefix = u"+";
  else if (isSignedConversion && conv.space) prefix = u" ";
  if (conv.alt && base == 16 && !digits.empty() && digits != u"0") prefix += conv.conversion == 'X' ? u"0X" : u"0x";
  // A given precision switches zero padding off: 7 with %05.2d becomes three spaces and 07.
  Emit(out, conv, prefix, digits, conv.precision < 0);
}

void FormatReal(std::u16string& out, const Conversion& conv, double value) {
  std::string narrow = "%";
  if (conv.leftAlign) narrow += '-';
  if (conv.plus) narrow += '+';
  if (conv.space) narrow += ' ';
  if (conv.zero) narrow += '0';
  if (conv.alt) narrow += '#';
  if (conv.width >= 0) narrow += std::to_string(conv.width);
  if (conv.precision >= 0) narrow += '.' + std::to_string(conv.precision);
  narrow += 'f';
  char buffer[512];
  // The narrow template is rebuilt from a checked conversion of a literal, never from data.
  const int n = std::snprintf(buffer, sizeof buffer, narrow.c_str(), value);
  if (n <= 0) return;
  // snprintf returns the length it wanted to write, which can exceed the buffer, so the copy stops
  // at the 511 characters that fit before the terminator.
  for (int k = 0; k < n && k < static_cast<int>(sizeof buffer) - 1; ++k) out += static_cast<char16_t>(buffer[k]);
}

}  // namespace

WString Format(std::u16string_view text, const Arg* args, size_t count) {
  std::u16string out;
  out.reserve(text.size() + 16 * count);
  size_t arg = 0;
  for (size_t i = 0; i < text.size();) {
    const char16_t c = text[i++];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (i < text.size() && text[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    Conversion conv;
    if (!ParseSpec(text, i, conv) || arg >= count) break;  // checked at compile time
    const Arg& a = args[arg++];
    switch (conv.conversion) {
      case 's': {
        std::u16string_view t = a.text;
        // For text the precision is a maximum, counted in UTF-16 units: %.3s of "drives" gives
        // "dri".
        if (conv.precision >= 0 && t.size() > static_cast<size_t>(conv.precision)) t = t.substr(0, conv.precision);
        Emit(out, conv, {}, t, false);
        break;
      }
      case 'c': {
        const char16_t ch = static_cast<char16_t>(a.integer);
        Emit(out, conv, {}, std::u16string_view(&ch, 1), false);
        break;
      }
      case 'f':
        FormatReal(out, conv, a.real);
        break;
      default:
        FormatInteger(out, conv, a);
        break;
    }
  }
  return WString(std::u16string_view(out));
}

}  // namespace salvor::wformat_detail
