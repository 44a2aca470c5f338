/*
 * Checks WString, a reference-counted UTF-16 string that copies its block on the first write to a
 * shared one. The tests watch block addresses, reference counts and the live-block count of a
 * counting manager, so they notice an extra copy, a missing copy or a leak as well as wrong text.
 * They go from sharing and in-place writes through the nil block, raw handover and buffer access
 * to clamping of parts and use from several threads.
 */
#include "base/wstring.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "counting_string_manager.h"

namespace salvor {
namespace {

// Reads the count straight from the block header, atomically because other threads may have
// changed it. The nil block can be asked as well.
int32_t Refs(const WString& s) { return __atomic_load_n(&s.data()->refs, __ATOMIC_ACQUIRE); }

TEST(WString, CopiesShareOneBlockUntilOneIsWritten) {
  WString original(u"volume");
  WString copy = original;
  EXPECT_EQ(copy.raw(), original.raw());
  EXPECT_EQ(Refs(original), 2);

  copy.SetAt(0, u'V');
  EXPECT_NE(copy.raw(), original.raw());
  EXPECT_EQ(original, u"volume");
  EXPECT_EQ(copy, u"Volume");
  // The write moved copy to a block of its own and gave back its reference to the old one, so the
  // count went from 2 to 1.
  EXPECT_EQ(Refs(original), 1);
  EXPECT_EQ(Refs(copy), 1);

  // Appending to, truncating and writing the buffer of a shared string also copy first.
  struct Case {
    const char* what;
    void (*write)(WString&);
    std::u16string_view expected;
  } cases[] = {
      {"append", [](WString& s) { s += u"!"; }, u"volume!"},
      {"append char", [](WString& s) { s += u'?'; }, u"volume?"},
      {"truncate", [](WString& s) { s.Truncate(3); }, u"vol"},
      {"buffer", [](WString& s) { s.GetBuffer(0)[1] = u'O'; }, u"vOlume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row, so that the block is shared again when the write happens. The
    // count of 1 checked afterwards shows that the write let go of the original block.
    WString shared = original;
    c.write(shared);
    EXPECT_EQ(shared.view(), c.expected);
    EXPECT_EQ(original, u"volume");
    EXPECT_EQ(Refs(original), 1);
  }
}

TEST(WString, AnUnsharedStringIsWrittenInPlace) {
  WString s(u"abc");
  // The final six characters fit into the 16 asked for here; without this room the append could
  // move the text and the pointer check would fail.
  s.GetBuffer(16);  // room, so later appends need no new block
  const char16_t* before = s.raw();
  s.SetAt(1, u'X');
  s += u"def";
  EXPECT_EQ(s.raw(), before);
  EXPECT_EQ(s, u"aXcdef");
}

TEST(WString, EmbeddedZerosAreKept) {
  const char16_t text[] = {u'a', 0, u'b', 0, u'c'};
  WString s(text, 5);
  EXPECT_EQ(s.length(), 5);
  EXPECT_EQ(s.view(), std::u16string_view(text, 5));
  EXPECT_EQ(s.c_str()[5], u'\0');

  WString copy = s;
  // Adds the letter a and a zero, so the length goes from 5 to 7; counting up to a terminator
  // would lose the zero.
  copy += std::u16string_view(text, 2);
  EXPECT_EQ(copy.length(), 7);
  EXPECT_EQ(copy[5], u'a');
  EXPECT_EQ(copy[6], u'\0');
  EXPECT_EQ(s.ToUtf8(), std::string("a\0b\0c", 5));
  EXPECT_EQ(WString::FromUtf8(std::string("x\0y", 3)).length(), 3);
  EXPECT_EQ(WString(std::u16string_view(text, 5)).Mid(1, 3).view(), std::u16string_view(text + 1, 3));

  // The terminator-only constructor stops at the first zero, as a C string does.
  EXPECT_EQ(WString(static_cast<const char16_t*>(text)).length(), 1);
}

TEST(WString, EveryEmptyStringIsTheNilBlockWhichIsNeverFreed) {
  const WString empties[] = {WString(), WString(static_cast<const char16_t*>(nullptr)), WString(u""), WString(u"abc", 0),
                             WString(std::u16string_view()), WString::Attach(nullptr)};
  const char16_t* nil = DefaultWStringManager()->GetNilString()->chars();
  for (const WString& e : empties) {
    EXPECT_EQ(e.raw(), nil);
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(e.c_str()[0], u'\0');
  }
  EXPECT_TRUE(empties[0].data()->IsNil());
  // The count is compared with this starting value because the test relies on no particular number
  // for the nil block.
  const int32_t nilRefs = Refs(empties[0]);
  {
    std::vector<WString> copies(1000, empties[0]);
  }
  EXPECT_EQ(Refs(empties[0]), nilRefs);  // copies of the nil block change nothing

  // Emptying a string goes back to the nil block; writing to it makes a block.
  struct Case {
    const char* what;
    void (*empty)(WString&);
  } cases[] = {
      {"clear", [](WString& s) { s.clear(); }},
      {"truncate", [](WString& s) { s.Truncate(0); }},
      {"assign", [](WString& s) { s = std::u16string_view(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WString s(u"text");
    c.empty(s);
    EXPECT_EQ(s.raw(), nil);
    s += u"again";
    EXPECT_NE(s.raw(), nil);
    EXPECT_EQ(s, u"again");
  }

  // Releasing a raw nil pointer as often as one likes leaves it intact.
  for (int i = 0; i < 10; ++i) WString::ReleaseRaw(empties[0].raw());
  EXPECT_EQ(Refs(empties[0]), nilRefs);
}

TEST(WString, ANilBlockOfAnotherManagerKeepsThatManagerForWrites) {
  test::CountingWStringManager manager;
  {
    WString s(&manager);
    EXPECT_EQ(s.raw(), manager.GetNilString()->chars());
    s += u"owned";
    EXPECT_EQ(s.data()->manager, &manager);
    EXPECT_EQ(manager.live(), 1);
    // Clearing has to free the block and return to the nil string of this manager, not of the
    // default one, so that a later write still allocates here.
    s.clear();
    EXPECT_EQ(s.raw(), manager.GetNilString()->chars());
    EXPECT_EQ(manager.live(), 0);
  }
  EXPECT_EQ(manager.live(), 0);
}

TEST(WString, AttachDetachAndReleaseRawHandOverOneReference) {
  test::CountingWStringManager manager;
  char16_t* raw = test::MakeStringWith(&manager, u"handed over").Detach();
  EXPECT_EQ(manager.live(), 1);
  // The header lies directly before the characters, so one WStringData back from the raw pointer
  // is the block. Detach gave up ownership without lowering the count.
  EXPECT_EQ((reinterpret_cast<WStringData*>(raw) - 1)->refs, 1);
  {
    // Attach takes over the existing reference without adding one; the copy below makes it 2, and
    // leaving the scope drops both and frees the block.
    WString back = WString::Attach(raw);
    WString second = back;
    EXPECT_EQ(Refs(back), 2);
  }
  EXPECT_EQ(manager.live(), 0);

  raw = test::MakeStringWith(&manager, u"released raw").Detach();
  WString::ReleaseRaw(raw);
  EXPECT_EQ(manager.live(), 0);
  WString::ReleaseRaw(nullptr);  // accepted
}

TEST(WString, BufferWritingSetsTheLength) {
  WString s;
  char16_t* buffer = s.GetBuffer(8);
  std::u16string_view(u"drive").copy(buffer, 5);
  // ReleaseBuffer without a length takes the text up to the first zero, and copy above writes
  // none.
  buffer[5] = u'\0';
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"drive");
  EXPECT_EQ(s.length(), 5);

  s.GetBuffer(8);
  // An explicit length needs no zero in the buffer: the call cuts drive to dr and puts the
  // terminator at index 2 itself.
  s.ReleaseBuffer(2);
  EXPECT_EQ(s, u"dr");
  EXPECT_EQ(s.c_str()[2], u'\0');

  // A length beyond the room is cut to the room, never past the block.
  const int32_t room = s.data()->allocLength;
  s.ReleaseBuffer(room + 100);
  EXPECT_EQ(s.length(), room);
}

TEST(WString, AppendingGrowsAndMayAppendItself) {
  WString s;
  std::u16string expected;
  for (int i = 0; i < 5000; ++i) {
    const char16_t c = static_cast<char16_t>(u'a' + i % 26);
    s += c;
    expected += c;
  }
  EXPECT_EQ(s.view(), expected);

  WString twice(u"ab");
  // The source is a view into the string being extended, so its text must still be readable if
  // growth replaces the block. From ab this gives abab, and adding bab below gives ababbab.
  twice += twice.view();
  twice += twice.view().substr(1);
  EXPECT_EQ(twice, u"ababbab");
}

// Out-of-range arguments are not errors. A negative count means the whole string for Left but
// nothing for Right, and a negative start for Mid becomes 0 without shortening the count, so
// Mid(-5, 3) is fol.
TEST(WString, PartsAreClampedToTheString) {
  const WString s(u"folder\\file.txt");
  struct Case {
    WString got;
    std::u16string_view expected;
  } cases[] = {
      {s.Left(6), u"folder"},      {s.Left(100), s.view()},   {s.Left(-1), s.view()},
      {s.Mid(7), u"file.txt"},     {s.Mid(7, 4), u"file"},    {s.Mid(100), u""},
      {s.Mid(-5, 3), u"fol"},      {s.Right(3), u"txt"},      {s.Right(100), s.view()},
      {s.Right(-2), u""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got.view(), cases[i].expected) << "case " << i;
  EXPECT_EQ(s.Find(u"file"), 7);
  EXPECT_EQ(s.Find(u"file", 8), -1);
  EXPECT_EQ(s.Find(u"x", 100), -1);
  EXPECT_EQ(s.ReverseFind(u'\\'), 6);
  EXPECT_EQ(s.ReverseFind(u'/'), -1);
}

TEST(WString, ReferenceCountingIsAtomicAcrossThreads) {
  test::CountingWStringManager manager;
  {
    const WString shared = test::MakeStringWith(&manager, u"shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&shared, t] {
        std::vector<WString> held;
        for (int i = 0; i < 20000; ++i) {
          held.push_back(shared);
          // Dropping eight copies at a time mixes releases with the new references that other
          // threads are taking.
          if (held.size() > 16) held.erase(held.begin(), held.begin() + 8);
          // With t from 0 to 7 each thread writes on a different pass, 40 times in 20000 rounds.
          if (i % 512 == t) {
            WString own = shared;  // copy on write while others copy the same block
            own.SetAt(0, u'S');
            ASSERT_EQ(own, u"Shared between threads");
          }
        }
      });
    }
    // Joining comes first because the threads use shared by reference and their held copies must
    // be gone before the count can be 1 again.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(Refs(shared), 1);
    EXPECT_EQ(shared, u"shared between threads");
    EXPECT_EQ(manager.live(), 1);
  }
  EXPECT_EQ(manager.live(), 0);
}

}  // namespace
}  // namespace salvor
