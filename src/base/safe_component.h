// Makes a name found in a source into exactly one safe path component. Every place that
// composes a path from such a name goes through here, so a hostile image can never
// reach outside the output folder nor produce a name the file system refuses.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace salvor {

// Which file system's rules apply on top of the common ones.
enum class ComponentRules {
  Posix,    // only what every system needs: no separator, no NUL, not "." or ".."
  Windows,  // also none of <>:"|?*, no control character, no trailing dot or blank,
            // no device name
};

// The longest component, in UTF-8 bytes (NAME_MAX on Linux; Windows allows 255 UTF-16
// units, so this bound satisfies both).
inline constexpr std::size_t kMaxComponentBytes = 255;

// Rules for the result:
// - '\' and '/' (and, with the Windows rules, <>:"|?* and control characters, and
//   always NUL) become '_';
// - ':' is removed from both ends (a volume "C:" becomes "C");
// - with the Windows rules, dots and blanks are removed from the end, and a name Windows
//   takes for a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, COM and LPT with a
//   superscript 1-3; in any case, with any extension: "nul.txt", "Com1 .log") gets '_'
//   after the device word ("nul_.txt", "Com1_ .log");
// - at most kMaxComponentBytes UTF-8 bytes, cut at a character boundary, keeping a
//   short extension (the part from the last '.') whole;
// - an empty result or "." becomes "_", ".." becomes "__".
// Lone surrogates are kept as they are; they count as 3 bytes (U+FFFD once converted).
// Escaped characters are kept too.
std::u16string SafeComponent(std::u16string_view name, ComponentRules rules);
// The same rules for a name that becomes part of a component ("Recovered NAME 5-Mar-09
// …"): a device word is no device there, so it stays as it is.
std::u16string SafeNamePart(std::u16string_view name, ComponentRules rules);

// The bytes a component takes on the file system: its UTF-8 length, an escaped
// character (escaped_names.h) counting as the one byte it stands for.
std::size_t ComponentBytes(std::u16string_view text);
// The longest prefix of text within `budget` such bytes, never splitting a pair.
std::u16string_view PrefixWithinBytes(std::u16string_view text, std::size_t budget);
// The name with `beforeExtension` put in front of its extension (the part from the last
// '.'), within kMaxComponentBytes: when it is too long the stem is cut, keeping
// `beforeExtension` and a short extension whole. SafeComponent cuts names so.
std::u16string WithinComponentLength(std::u16string_view name, std::u16string_view beforeExtension = {});

}  // namespace salvor
