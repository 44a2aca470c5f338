// The machinery behind WFormat (see wformat.h).
#pragma once
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "base/wstring.h"

namespace salvor {
namespace wformat_detail {

// Integers are told apart by size only; signedness plays no part in matching a conversion.
enum class Kind : uint8_t { Text, Int32, Int64, Double, Char };

// The argument kinds a conversion accepts, by the argument's type.
template <typename T>
constexpr Kind KindOf() {
  using U = std::remove_cvref_t<T>;
  // A string literal arrives here as an array type, because WFormat takes its arguments by
  // reference and nothing decays.
  if constexpr (std::is_same_v<U, WString> || std::is_same_v<U, std::u16string_view> ||
                std::is_same_v<U, const char16_t*> || std::is_same_v<U, char16_t*> ||
                std::is_array_v<U>) {
    return Kind::Text;
  } else if constexpr (std::is_same_v<U, char16_t>) {
    // Must come before the integral test: char16_t is an integral type too and would otherwise
    // count as Int32.
    return Kind::Char;
  } else if constexpr (std::is_floating_point_v<U>) {
    return Kind::Double;
  } else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) {
    // The size decides, so a long needs %d where it has 4 bytes and %lld where it has 8.
    return Kind::Int32;
  } else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) {
    return Kind::Int64;
  } else if constexpr (std::is_enum_v<U>) {
    return KindOf<std::underlying_type_t<U>>();
  } else {
    // The condition depends on U, so it fails only when this branch is instantiated, not whenever
    // the header is read.
    static_assert(sizeof(U) == 0, "WFormat: unsupported argument type");
    return Kind::Text;
  }
}

// One parsed conversion of a template.
struct Conversion {
  bool leftAlign = false, plus = false, space = false, zero = false, alt = false;
  // -1 means not given, which differs from 0: a precision of 0 cuts text to nothing.
  int width = -1, precision = -1;
  bool longLong = false;
  char conversion = 0;  // d i u x X f c s
};

// Parses the conversion starting after '%' at text[i]; returns false on a malformed one.
constexpr bool ParseSpec(std::u16string_view text, size_t& i, Conversion& conv) {
  // Flags may come in any order and repeat. A leading 0 is taken here and never reaches the width,
  // so 02d means the zero flag and width 2.
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'-') conv.leftAlign = true;
    else if (c == u'+') conv.plus = true;
    else if (c == u' ') conv.space = true;
    else if (c == u'0') conv.zero = true;
    else if (c == u'#') conv.alt = true;
    else break;
  }
  // Leaves `out` as it was when no digit follows, so a missing width stays -1. Reading stops once
  // the value reaches 1000, which keeps it below 10000: in %12345d the width is 1234 and the 5 is
  // then rejected as a conversion letter.
  auto digits = [&](int& out) {
    if (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
      out = 0;
      while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && out < 1000) out = out * 10 + (text[i++] - u'0');
    }
  };
  digits(conv.width);
  if (i < text.size() && text[i] == u'.') {
    ++i;
    // A dot without digits means precision 0, as in printf.
    conv.precision = 0;
    digits(conv.precision);
  }
  if (i + 1 < text.size() && text[i] == u'l' && text[i + 1] == u'l') {
    conv.longLong = true;
    i += 2;
  } else if (i < text.size() && (text[i] == u'l' || text[i] == u'h')) {
    ++i;  // %ls, %hd …: same widths as without
  }
  if (i >= text.size()) return false;
  const char16_t c = text[i++];
  switch (c) {
    case u'd': case u'i': case u'u': case u'x': case u'X': case u'f': case u'c': case u's': case u'S':
      // %S is folded into %s, so the code after parsing has one text conversion to handle.
      conv.conversion = static_cast<char>(c == u'S' ? u's' : c);
      return true;
    default:
      return false;
  }
}

constexpr bool Accepts(const Conversion& conv, Kind kind) {
  switch (conv.conversion) {
    case 's': return kind == Kind::Text;
    // Int32 is accepted as well, as in printf, where a character is passed as an int; Format keeps
    // its low 16 bits.
    case 'c': return kind == Kind::Char || kind == Kind::Int32;
    case 'f': return kind == Kind::Double;
    default: return conv.longLong ? kind == Kind::Int64 : kind == Kind::Int32;
  }
}

// Not constexpr: reaching it during constant evaluation makes the template an error.
void TemplateDoesNotMatchArguments();

// Walks the template with the same steps as Format, so both pair conversions with arguments alike;
// a change to one must be made in the other. Too few arguments, a wrong kind, a malformed
// conversion and surplus arguments all stop the compilation.
template <size_t N>
consteval void Check(std::u16string_view text, const Kind (&kinds)[N], size_t count) {
  size_t arg = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i++] != u'%') continue;
    if (i < text.size() && text[i] == u'%') {
      ++i;
      continue;
    }
    Conversion conv;
    if (!ParseSpec(text, i, conv)) TemplateDoesNotMatchArguments();
    if (arg >= count || !Accepts(conv, kinds[arg])) TemplateDoesNotMatchArguments();
    ++arg;
  }
  if (arg != count) TemplateDoesNotMatchArguments();
}

// A formatted argument, erased to what the runtime formatter needs.
struct Arg {
  Kind kind;
  // A view, not a copy: the caller's string must outlive the formatting, which it does within one
  // WFormat call.
  std::u16string_view text;
  int64_t integer;  // sign-extended or zero-extended by the argument's own signedness
  bool isSigned;
  double real;
};

template <typename T>
Arg MakeArg(const T& value) {
  using U = std::remove_cvref_t<T>;
  constexpr Kind kind = KindOf<U>();
  Arg a{kind, {}, 0, false, 0.0};
  if constexpr (kind == Kind::Text) {
    if constexpr (std::is_same_v<U, WString>) {
      a.text = value.view();
    } else if constexpr (std::is_same_v<U, std::u16string_view>) {
      a.text = value;
    } else {
      const char16_t* p = value;
      // The length of a pointer or literal runs to its first zero character; a null pointer gives
      // empty text.
      a.text = p != nullptr ? std::u16string_view(p) : std::u16string_view();
    }
  } else if constexpr (kind == Kind::Double) {
    a.real = static_cast<double>(value);
  } else if constexpr (std::is_enum_v<U>) {
    a.integer = static_cast<int64_t>(static_cast<std::underlying_type_t<U>>(value));
    a.isSigned = std::is_signed_v<std::underlying_type_t<U>>;
  } else {
    // Widening keeps the low 32 bits, so FormatInteger can cut the value back to 32 bits without
    // loss.
    a.integer = static_cast<int64_t>(value);
    a.isSigned = std::is_signed_v<U>;
  }
  return a;
}

WString Format(std::u16string_view text, const Arg* args, size_t count);

}  // namespace wformat_detail

// A template checked against the argument types when the call is compiled.
template <typename... Args>
class WFormatString {
 public:
  // N counts the literal's terminator, so the view leaves it out.
  template <size_t N>
  consteval WFormatString(const char16_t (&text)[N]) : text_(text, N - 1) {
    // The extra last element keeps the array from having zero length when there are no arguments;
    // the count passed to Check excludes it.
    constexpr wformat_detail::Kind kinds[sizeof...(Args) + 1] = {wformat_detail::KindOf<Args>()...,
                                                                 wformat_detail::Kind::Text};
    wformat_detail::Check(text_, kinds, sizeof...(Args));
  }
  std::u16string_view get() const { return text_; }

 private:
  std::u16string_view text_;
};

// type_identity_t keeps the template parameter out of deduction: Args come from the arguments
// alone, and the literal then converts to WFormatString, which runs the check.
template <typename... Args>
WString WFormat(WFormatString<std::type_identity_t<Args>...> fmt, const Args&... args) {
  const wformat_detail::Arg erased[sizeof...(Args) + 1] = {wformat_detail::MakeArg(args)...,
                                                           wformat_detail::Arg{}};
  return wformat_detail::Format(fmt.get(), erased, sizeof...(Args));
}

}  // namespace salvor
