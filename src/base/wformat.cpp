#include "base/wformat.h"

#include <cstdio>
#include <string>

namespace salvor::wformat_detail {
namespace {

void Pad(std::u16string& out, size_t count, char16_t c) { out.append(count, c); }

// Places `body` (sign/prefix already split off) in a field of the spec's width.
void Emit(std::u16string& out, const Spec& spec, std::u16string_view prefix, std::u16string_view body,
          bool zeroPadAllowed) {
  const size_t used = prefix.size() + body.size();
  const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  const size_t fill = width > used ? width - used : 0;
  if (spec.leftAlign) {
    out += prefix;
    out += body;
    Pad(out, fill, u' ');
  } else if (spec.zero && zeroPadAllowed) {
    out += prefix;
    Pad(out, fill, u'0');
    out += body;
  } else {
    Pad(out, fill, u' ');
    out += prefix;
    out += body;
  }
}

void FormatInteger(std::u16string& out, const Spec& spec, const Arg& arg) {
  // Reinterpret at the conversion's width, as printf does.
  uint64_t magnitude;
  bool negative = false;
  const bool isSignedConversion = spec.conversion == 'd' || spec.conversion == 'i';
  if (spec.longLong) {
    const uint64_t bits = static_cast<uint64_t>(arg.integer);
    if (isSignedConversion && static_cast<int64_t>(bits) < 0) {
      negative = true;
      magnitude = ~bits + 1;
    } else {
      magnitude = bits;
    }
  } else {
    const uint32_t bits = static_cast<uint32_t>(arg.integer);
    if (isSignedConversion && static_cast<int32_t>(bits) < 0) {
      negative = true;
      magnitude = static_cast<uint32_t>(~bits + 1);
    } else {
      magnitude = bits;
    }
  }
  const unsigned base = (spec.conversion == 'x' || spec.conversion == 'X') ? 16 : 10;
  const char* digitsOf = spec.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(digitsOf[magnitude % base]));
    magnitude /= base;
  } while (magnitude != 0);
  if (spec.precision == 0 && digits == u"0") digits.clear();
  if (spec.precision > 0 && digits.size() < static_cast<size_t>(spec.precision))
    digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), u'0');
  std::u16string prefix;
  if (negative) prefix = u"-";
  else if (isSignedConversion && spec.plus) prefix = u"+";
  else if (isSignedConversion && spec.space) prefix = u" ";
  if (spec.alt && base == 16 && !digits.empty() && digits != u"0") prefix += spec.conversion == 'X' ? u"0X" : u"0x";
  Emit(out, spec, prefix, digits, spec.precision < 0);
}

void FormatReal(std::u16string& out, const Spec& spec, double value) {
  std::string narrow = "%";
  if (spec.leftAlign) narrow += '-';
  if (spec.plus) narrow += '+';
  if (spec.space) narrow += ' ';
  if (spec.zero) narrow += '0';
  if (spec.alt) narrow += '#';
  if (spec.width >= 0) narrow += std::to_string(spec.width);
  if (spec.precision >= 0) narrow += '.' + std::to_string(spec.precision);
  narrow += 'f';
  char buffer[512];
  // The narrow template is rebuilt from a checked conversion of a literal, never from data.
  const int n = std::snprintf(buffer, sizeof buffer, narrow.c_str(), value);
  if (n <= 0) return;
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
    Spec spec;
    if (!ParseSpec(text, i, spec) || arg >= count) break;  // checked at compile time
    const Arg& a = args[arg++];
    switch (spec.conversion) {
      case 's': {
        std::u16string_view t = a.text;
        if (spec.precision >= 0 && t.size() > static_cast<size_t>(spec.precision)) t = t.substr(0, spec.precision);
        Emit(out, spec, {}, t, false);
        break;
      }
      case 'c': {
        const char16_t ch = static_cast<char16_t>(a.integer);
        Emit(out, spec, {}, std::u16string_view(&ch, 1), false);
        break;
      }
      case 'f':
        FormatReal(out, spec, a.real);
        break;
      default:
        FormatInteger(out, spec, a);
        break;
    }
  }
  return WString(std::u16string_view(out));
}

}  // namespace salvor::wformat_detail
