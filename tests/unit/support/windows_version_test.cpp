/*
 * Checks the text that GetWindowsVersion builds from a set of version facts, using made-up facts
 * and a fake registry so that no result depends on the machine running the test. A table pairs
 * each set of facts with the exact expected text, and a second test covers the inputs for which
 * the function returns false. Facts marked as extended carry the product type and suite bits
 * themselves; without that mark the edition comes from the registry's product type.
 */
#include "support/windows_version.h"

#include <gtest/gtest.h>

namespace salvor {
namespace {

// As constructed it acts as a registry whose product type can't be read and which has no hotfix
// entry.
struct FakeRegistry final : RegistryFacts {
  std::optional<std::u16string> productType;
  bool hotfix = false;
  std::optional<std::u16string> ProductOptionsType() const override { return productType; }
  bool HasHotfixQ246009() const override { return hotfix; }
};

// Leaves extended at its default. Cases that need the registry path clear it afterwards, through
// basic in the table or by hand in the last test.
VersionFacts Facts(uint32_t platformId, uint32_t major, uint32_t minor, std::u16string sp, uint8_t type = 0,
                   uint16_t suite = 0, uint32_t build = 0) {
  VersionFacts v;
  v.platformId = platformId;
  v.major = major;
  v.minor = minor;
  v.servicePackText = std::move(sp);
  v.productType = type;
  v.suiteMask = suite;
  v.build = build;
  return v;
}

struct Case {
  const char* what;
  VersionFacts facts;
  // Matters only to cases that clear extended; empty means the value can't be read.
  std::optional<std::u16string> registryType;
  bool hotfix;
  std::u16string expected;
};

// The function returns true for every row, even where the expected text is empty: a version it has
// no name for is not a failure.
TEST(GetWindowsVersion, TextForEachBranch) {
  // Clears extended, which sends the edition lookup to the registry and puts the version number in
  // the text, as in "Server 5.0".
  auto basic = [](VersionFacts v) {
    v.extended = false;
    return v;
  };
  // Suite bits have an order of precedence: 0x82 holds both 0x80 and 0x2 and gives Datacenter,
  // while 0x2 alone gives Enterprise. On 5.2 the web bit 0x400 counts only when alone, so 0x410 is
  // Standard and 0x402 Enterprise. Service pack and registry texts match in any case. An empty
  // service pack keeps its surrounding spaces, hence the two blanks before "(Build". Build
  // 0x0A280A28 is cut to 0x0A28, which is 2600.
  const Case cases[] = {
      {"Win32s", Facts(0, 3, 10, u""), {}, false, u"Microsoft Win32s"},
      {"95", Facts(1, 4, 0, u" A"), {}, false, u"Microsoft Windows 95 "},
      {"95 OSR2 (C)", Facts(1, 4, 0, u" C"), {}, false, u"Microsoft Windows 95 OSR2 "},
      {"95 OSR2 (B)", Facts(1, 4, 0, u" B"), {}, false, u"Microsoft Windows 95 OSR2 "},
      {"98", Facts(1, 4, 10, u""), {}, false, u"Microsoft Windows 98 "},
      {"98 SE", Facts(1, 4, 10, u" A"), {}, false, u"Microsoft Windows 98 SE "},
      {"Me", Facts(1, 4, 90, u""), {}, false, u"Microsoft Windows Millennium Edition"},
      {"9x other major", Facts(1, 5, 0, u" C"), {}, false, u""},
      {"unknown platform", Facts(3, 10, 0, u"x"), {}, false, u""},
      {"NT 4 workstation SP6 without Q246009", Facts(2, 4, 0, u"Service Pack 6", 1, 0, 1381), {}, false,
       u"Microsoft Windows NT Workstation 4.0 Service Pack 6 (Build 1381)"},
      {"NT 4 workstation SP6a", Facts(2, 4, 0, u"service pack 6", 1, 0, 1381), {}, true,
       u"Microsoft Windows NT Workstation 4.0 Service Pack 6a (Build 1381)"},
      {"NT 4 SP5 ignores the hotfix", Facts(2, 4, 0, u"Service Pack 5", 1, 0, 1381), {}, true,
       u"Microsoft Windows NT Workstation 4.0 Service Pack 5 (Build 1381)"},
      {"NT 4 server", Facts(2, 4, 0, u"Service Pack 4", 2, 0, 1381), {}, false,
       u"Microsoft Windows NT Server 4.0 Service Pack 4 (Build 1381)"},
      {"NT 4 enterprise", Facts(2, 4, 0, u"", 3, 0x2, 1381), {}, false,
       u"Microsoft Windows NT Server 4.0, Enterprise Edition  (Build 1381)"},
      {"2000 professional", Facts(2, 5, 0, u"Service Pack 4", 1, 0, 2195), {}, false,
       u"Microsoft Windows 2000 Professional Service Pack 4 (Build 2195)"},
      {"2000 server", Facts(2, 5, 0, u"", 3, 0, 2195), {}, false, u"Microsoft Windows 2000 Server  (Build 2195)"},
      {"2000 advanced", Facts(2, 5, 0, u"", 3, 0x2, 2195), {}, false,
       u"Microsoft Windows 2000 Advanced Server  (Build 2195)"},
      {"2000 datacenter", Facts(2, 5, 0, u"", 2, 0x82, 2195), {}, false,
       u"Microsoft Windows 2000 Datacenter Server  (Build 2195)"},
      {"XP home", Facts(2, 5, 1, u"Service Pack 3", 1, 0x300, 2600), {}, false,
       u"Microsoft Windows XP Home Edition Service Pack 3 (Build 2600)"},
      {"XP professional", Facts(2, 5, 1, u"Service Pack 2", 1, 0x100, 2600), {}, false,
       u"Microsoft Windows XP Professional Service Pack 2 (Build 2600)"},
      {"2003 standard", Facts(2, 5, 2, u"Service Pack 2", 3, 0x10, 3790), {}, false,
       u"Microsoft Windows Server 2003, Standard Edition Service Pack 2 (Build 3790)"},
      {"2003 web", Facts(2, 5, 2, u"Service Pack 1", 3, 0x400, 3790), {}, false,
       u"Microsoft Windows Server 2003, Web Edition Service Pack 1 (Build 3790)"},
      {"2003 web bit with others is standard", Facts(2, 5, 2, u"", 3, 0x410, 3790), {}, false,
       u"Microsoft Windows Server 2003, Standard Edition  (Build 3790)"},
      {"2003 enterprise", Facts(2, 5, 2, u"", 3, 0x402, 3790), {}, false,
       u"Microsoft Windows Server 2003, Enterprise Edition  (Build 3790)"},
      {"2003 datacenter", Facts(2, 5, 2, u"", 2, 0x82, 3790), {}, false,
       u"Microsoft Windows Server 2003, Datacenter Edition  (Build 3790)"},
      {"6.1 workstation: no product name", Facts(2, 6, 1, u"Service Pack 1", 1, 0, 7601), {}, false,
       u"Professional Service Pack 1 (Build 7601)"},
      {"unknown product type", Facts(2, 6, 1, u"", 7, 0, 7601), {}, false, u" (Build 7601)"},
      {"build keeps its low 16 bits", Facts(2, 5, 1, u"", 1, 0, 0x0A280A28), {}, false,
       u"Microsoft Windows XP Professional  (Build 2600)"},
      {"registry WINNT", basic(Facts(2, 4, 0, u"Service Pack 3", 0, 0, 1381)), u"winnt", false,
       u"Microsoft Windows NT Workstation 4.0 Service Pack 3 (Build 1381)"},
      {"registry LANMANNT", basic(Facts(2, 5, 0, u"", 0, 0, 2195)), u"LANMANNT", false,
       u"Microsoft Windows 2000 Server 5.0  (Build 2195)"},
      {"registry SERVERNT", basic(Facts(2, 5, 0, u"", 0, 0, 2195)), u"ServerNT", false,
       u"Microsoft Windows 2000 Advanced Server 5.0  (Build 2195)"},
      {"registry other value", basic(Facts(2, 5, 1, u"", 0, 0, 2600)), u"Other", false,
       u"Microsoft Windows XP 5.1  (Build 2600)"},
  };
  for (const Case& c : cases) {
    FakeRegistry registry;
    registry.productType = c.registryType;
    registry.hotfix = c.hotfix;
    // Starts with leftover text, so rows that expect an empty result also prove that the old
    // content is replaced.
    WString text(u"stale");
    EXPECT_TRUE(GetWindowsVersion(c.facts, registry, text)) << c.what;
    // Compares in UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(text.ToUtf8(), WString(c.expected).ToUtf8()) << c.what;
  }
}

TEST(GetWindowsVersion, FalseWithoutFactsOrWithoutTheRegistryFallback) {
  FakeRegistry registry;
  WString text;
  // Without version facts there is nothing to describe, whatever the registry holds.
  EXPECT_FALSE(GetWindowsVersion(std::nullopt, registry, text));
  VersionFacts basic = Facts(2, 5, 0, u"", 0, 0, 2195);
  // With extended cleared, the edition has to come from the fake registry, whose product type is
  // still empty, so the call fails and leaves text empty.
  basic.extended = false;
  EXPECT_FALSE(GetWindowsVersion(basic, registry, text));  // ProductOptions unreadable
  EXPECT_TRUE(text.empty());
  // The extended facts never consult the registry for the edition.
  EXPECT_TRUE(GetWindowsVersion(Facts(2, 5, 0, u"", 1, 0, 2195), registry, text));
}

}  // namespace
}  // namespace salvor
