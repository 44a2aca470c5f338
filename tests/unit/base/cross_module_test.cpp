// Strings cross the module boundary in both directions: whichever module releases the
// last reference, the block goes back to the manager that made it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "abi/callconv.h"
#include "base/wstring.h"
#include "counting_string_manager.h"
#include "platform/module.h"

namespace salvor {
namespace {

// The module's exports, bound by name. Strings cross as bare pointers to their characters;
// WString::Attach, raw and Detach turn them into strings and back.
struct StringModule {
  char16_t*(SALVOR_CDECL* make)(const char16_t*, int32_t);
  char16_t*(SALVOR_CDECL* makeDefault)(const char16_t*, int32_t);
  char16_t*(SALVOR_CDECL* empty)();
  void*(SALVOR_CDECL* defaultManager)();
  int32_t(SALVOR_CDECL* liveBlocks)();
  void(SALVOR_CDECL* release)(char16_t*);
  char16_t*(SALVOR_CDECL* copy)(char16_t*);
  char16_t*(SALVOR_CDECL* append)(char16_t*, const char16_t*);
  void(SALVOR_CDECL* churn)(char16_t*, int32_t);
};

class CrossModuleStrings : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::u16string path = os::ExecutablePath();
    // Keeps the folder with its last separator: "/a/b/test" becomes "/a/b/". Without a separator,
    // npos + 1 is 0 and the whole path goes, leaving a bare module name.
    path.erase(path.find_last_of(u"/\\") + 1);
    path += u"" SALVOR_TEST_STRING_MODULE;
    module_ = os::LoadModuleFromPath(path);
    // A failed load is reported by SetUp, for each test.
    if (module_ == nullptr) return;
    auto bind = [](auto& fn, const char* name) {
      // fn is a reference, and the cast needs the function pointer type behind it.
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(os::FindSymbol(module_, name));
    };
    bind(m_.make, "StringModuleMake");
    bind(m_.makeDefault, "StringModuleMakeDefault");
    bind(m_.empty, "StringModuleEmpty");
    bind(m_.defaultManager, "StringModuleDefaultManager");
    bind(m_.liveBlocks, "StringModuleLiveBlocks");
    bind(m_.release, "StringModuleRelease");
    bind(m_.copy, "StringModuleCopy");
    bind(m_.append, "StringModuleAppend");
    bind(m_.churn, "StringModuleChurn");
  }

  void SetUp() override {
    ASSERT_NE(module_, nullptr) << "cannot load the string module";
    ASSERT_NE(m_.churn, nullptr);
    // Starting from zero lets the tests compare liveBlocks with fixed numbers.
    ASSERT_EQ(m_.liveBlocks(), 0);
  }
  // Runs after the test body has ended, so strings destroyed at its closing brace already count as
  // released.
  void TearDown() override { EXPECT_EQ(m_.liveBlocks(), 0) << "a module block leaked"; }

  // Attach takes over the reference that make returns and adds none.
  static WString Make(std::u16string_view text) { return WString::Attach(m_.make(text.data(), static_cast<int32_t>(text.size()))); }

  static inline os::ModuleHandle module_ = nullptr;
  static inline StringModule m_{};
};

TEST_F(CrossModuleStrings, EachModuleHasItsOwnManagerAndNilBlock) {
  EXPECT_NE(m_.defaultManager(), static_cast<void*>(DefaultWStringManager()));
  WString moduleEmpty = WString::Attach(m_.empty());
  EXPECT_TRUE(moduleEmpty.data()->IsNil());
  // The empty strings of the two modules point at different nil blocks, so an address comparison
  // with one's own nil block would not recognise the other's.
  EXPECT_NE(moduleEmpty.raw(), WString().raw());
  EXPECT_EQ(static_cast<void*>(moduleEmpty.data()->manager), m_.defaultManager());
}

TEST_F(CrossModuleStrings, TheExecutableReleasesAModulesString) {
  WString s = Make(u"made in the module");
  EXPECT_EQ(m_.liveBlocks(), 1);
  std::vector<WString> copies(10, s);
  // Ten copies and s itself share one block.
  EXPECT_EQ(s.data()->refs, 11);
  copies.clear();
  s.clear();
  EXPECT_EQ(m_.liveBlocks(), 0);  // freed by the module's manager, called from here

  // The module's default heap too (the address sanitizer checks the pairing).
  WString d = WString::Attach(m_.makeDefault(u"default heap", 12));
  EXPECT_EQ(static_cast<void*>(d.data()->manager), m_.defaultManager());
  EXPECT_EQ(d, u"default heap");
}

TEST_F(CrossModuleStrings, TheModuleReleasesAnExecutablesString) {
  // Declared before the strings that use it, so it is destroyed after them and can still free
  // their blocks.
  test::CountingWStringManager ours;
  WString s = test::MakeStringWith(&ours, u"made in the executable");
  // Copying adds a reference to the same block instead of making a new one, hence the equal
  // pointers and the count of 2.
  char16_t* second = m_.copy(s.raw());
  EXPECT_EQ(second, s.raw());
  EXPECT_EQ(s.data()->refs, 2);
  m_.release(second);
  EXPECT_EQ(s.data()->refs, 1);
  // Detach hands over the string's reference without lowering the count, so the module's release
  // drops the last one and must call the executable's manager.
  m_.release(s.Detach());
  EXPECT_EQ(ours.live(), 0);

  m_.release(WString(u"default heap of the executable").Detach());
  m_.release(WString().Detach());  // the executable's nil block
  EXPECT_TRUE(WString().data()->IsNil());
}

TEST_F(CrossModuleStrings, CopyOnWriteUsesTheManagerOfTheSharedBlock) {
  // The executable writes to a shared module string: the copy is the module's.
  WString moduleString = Make(u"abc");
  WString writable = moduleString;
  writable.SetAt(0, u'X');
  // The write found two references, so writable moved to a block of its own and moduleString kept
  // the old one.
  EXPECT_EQ(m_.liveBlocks(), 2);
  EXPECT_EQ(moduleString, u"abc");
  EXPECT_EQ(writable, u"Xbc");

  // The module writes to a shared executable string: the copy is the executable's.
  test::CountingWStringManager ours;
  const WString original = test::MakeStringWith(&ours, u"path");
  // The inner copy gives append a reference of its own to use up. original still holds another, so
  // the block is shared and append cannot write in place.
  WString appended = WString::Attach(m_.append(m_.copy(original.raw()), u"\\file"));
  EXPECT_EQ(original, u"path");
  EXPECT_EQ(appended, u"path\\file");
  EXPECT_EQ(appended.data()->manager, &ours);
  EXPECT_EQ(ours.live(), 2);

  // Writing to the module's nil block makes a block of the module's default manager.
  WString fromNil = WString::Attach(m_.empty());
  fromNil += u"grown";
  EXPECT_EQ(static_cast<void*>(fromNil.data()->manager), m_.defaultManager());
  moduleString.clear();
  writable.clear();
  appended.clear();
  // Only the block of original is left.
  EXPECT_EQ(ours.live(), 1);
}

TEST_F(CrossModuleStrings, BothModulesCountOneBlockFromManyThreads) {
  WString s = Make(u"shared by two modules");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The threads use s without owning it, so it must outlive them; the joins below see to that.
    threads.emplace_back([&s] { m_.churn(s.raw(), 20000); });
    threads.emplace_back([&s] {
      for (int i = 0; i < 20000; ++i) {
        WString a = s;
        // Each round raises the count twice, once in each module, and lowers it twice, the second
        // time when a is destroyed.
        m_.release(m_.copy(a.raw()));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // A single lost update among the eight threads would leave another count or free the block too
  // early.
  EXPECT_EQ(s.data()->refs, 1);
  EXPECT_EQ(m_.liveBlocks(), 1);
  s.clear();
}

}  // namespace
}  // namespace salvor
