/*
 * Builds the version text by appending pieces in reading order. Platforms 0 and 1 get fixed names;
 * platform 2 gets product name, edition, then service pack and build. The registry is asked only
 * when the extended fields are missing, or to tell apart two forms of a version 4 service pack.
 * Most pieces end in a space, so that the next can follow directly.
 */
#include "support/windows_version.h"

#include "base/wformat.h"

namespace salvor {
namespace {

// Folds only a to z and uses no locale; other characters have to match exactly.
char16_t FoldCase(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// Versions above 5.2 match no branch and add no name, so their text begins with the edition.
void AppendProductName(const VersionFacts& v, WString& text) {
  if (v.major == 5 && v.minor == 2) text += u"Microsoft Windows Server 2003, ";
  else if (v.major == 5 && v.minor == 1) text += u"Microsoft Windows XP ";
  else if (v.major == 5 && v.minor == 0) text += u"Microsoft Windows 2000 ";
  else if (v.major <= 4) text += u"Microsoft Windows NT ";
}

void AppendEdition(const VersionFacts& v, WString& text) {
  if (v.productType == 1) {
    // Major 4 is tested first, so the suite mask plays no part for a version 4 workstation.
    if (v.major == 4) text += u"Workstation 4.0 ";
    else if (v.suiteMask & 0x200) text += u"Home Edition ";
    else text += u"Professional ";
  } else if (v.productType == 2 || v.productType == 3) {
    if (v.major == 5 && v.minor == 2) {
      // The order decides when several bits are set: mask 0x82 gives Datacenter, not Enterprise.
      if (v.suiteMask & 0x80) text += u"Datacenter Edition ";
      else if (v.suiteMask & 0x2) text += u"Enterprise Edition ";
      else if (v.suiteMask == 0x400) text += u"Web Edition ";
      else text += u"Standard Edition ";
    } else if (v.major == 5 && v.minor == 0) {
      if (v.suiteMask & 0x80) text += u"Datacenter Server ";
      else if (v.suiteMask & 0x2) text += u"Advanced Server ";
      else text += u"Server ";
    } else {
      if (v.suiteMask & 0x2) text += u"Server 4.0, Enterprise Edition ";
      else text += u"Server 4.0 ";
    }
  }
}

// Without the extended fields the edition comes from the registry.
bool AppendEditionFromRegistry(const VersionFacts& v, const RegistryFacts& registry, WString& text) {
  const std::optional<std::u16string> type = registry.ProductOptionsType();
  // False leaves the product name already in the text; the caller clears it.
  if (!type) return false;
  if (EqualsIgnoringCase(*type, u"WINNT")) text += u"Workstation ";
  else if (EqualsIgnoringCase(*type, u"LANMANNT")) text += u"Server ";
  else if (EqualsIgnoringCase(*type, u"SERVERNT")) text += u"Advanced Server ";
  // A type that matches none of the three names adds no edition, but the version number still
  // follows.
  text += WFormat(u"%d.%d ", v.major, v.minor);
  return true;
}

void AppendServicePackAndBuild(const VersionFacts& v, const RegistryFacts& registry, WString& text) {
  // Keeps the low 16 bits: 0x04000565 prints as 1381.
  const uint32_t build = v.build & 0xFFFFu;
  // The registry test stands last, so it runs only for version 4 with exactly this service pack.
  if (v.major == 4 && EqualsIgnoringCase(v.servicePackText, u"Service Pack 6") && registry.HasHotfixQ246009()) {
    text += WFormat(u"Service Pack 6a (Build %d)", build);
  } else {
    // Without a service pack the text is empty, and the space before the bracket follows the one
    // that ends the edition.
    text += WFormat(u"%s (Build %d)", std::u16string_view(v.servicePackText), build);
  }
}

}  // namespace

bool GetWindowsVersion(const std::optional<VersionFacts>& facts, const RegistryFacts& registry, WString& text) {
  text.clear();
  if (!facts) return false;
  const VersionFacts& v = *facts;
  // On platform 1 the release letter is the second character, as in " B". A shorter text gives a
  // null character, which matches no letter.
  const char16_t spSecond = v.servicePackText.size() > 1 ? v.servicePackText[1] : u'\0';
  switch (v.platformId) {
    case 0:
      text += u"Microsoft Win32s";
      break;
    case 1:
      // The text stays empty here, yet the result is true, as it is for an unknown platform.
      if (v.major != 4) break;
      if (v.minor == 0) {
        text += u"Microsoft Windows 95 ";
        if (spSecond == u'C' || spSecond == u'B') text += u"OSR2 ";
      } else if (v.minor == 10) {
        text += u"Microsoft Windows 98 ";
        if (spSecond == u'A') text += u"SE ";
      } else if (v.minor == 90) {
        text += u"Microsoft Windows Millennium Edition";
      }
      break;
    case 2:
      AppendProductName(v, text);
      if (v.extended) {
        AppendEdition(v, text);
      } else if (!AppendEditionFromRegistry(v, registry, text)) {
        // The product name was appended before the registry failed; clearing it keeps a false
        // result from leaving half a text.
        text.clear();
        return false;
      }
      AppendServicePackAndBuild(v, registry, text);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace salvor
