#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/wstring.h"
#include "exports/product_info_points.h"
#include "records/s_produc_feature.h"

namespace salvor {
namespace {

TEST(GetFileExtensions, CopiesTheFilterUnterminatedAndZeroFillsTheBuffer) {
  constexpr char kFilter[] = "Disk Image (*.dmp)|*.dmp";
  struct Case {
    int32_t size;
    int32_t copied;
  };
  for (const Case tc : {Case{10, 10}, Case{23, 23}, Case{24, 24}, Case{25, 24}, Case{100, 24}}) {
    SCOPED_TRACE(tc.size);
    std::vector<char> memory(128, '#');
    char* buffer = memory.data();
    EXPECT_EQ(GetFileExtensions(&buffer, tc.size), tc.copied);
    EXPECT_EQ(std::string(memory.data(), tc.copied), std::string(kFilter, tc.copied));
    for (int32_t i = tc.copied; i < tc.size; ++i) EXPECT_EQ(memory[i], '\0') << i;
    EXPECT_EQ(memory[tc.size], '#');  // nothing beyond the given size
  }
}

TEST(GetSupportedExtensions, WritesThePatternWithItsTerminatorAndAcceptsNull) {
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  GetSupportedExtensions(buffer);
  EXPECT_EQ(std::u16string(buffer), u"*.dmp");
  EXPECT_EQ(buffer[6], u'#');
  GetSupportedExtensions(nullptr);
}

TEST(GetProductString, AnswersTheElevenKeysExactlyAndReleasesTheKey) {
  const std::pair<std::u16string, std::u16string> table[] = {
      {u"S_FILE_OPEN", u"&Open Image...\tCtrl+O"},
      {u"S_FILE_OPEN_CANCEL", u"Ca&ncel Image Opening\tCtrl+N"},
      {u"S_FILE_SAVE", u"&Save Selected Items...\tCtrl+S"},
      {u"S_FILE_SAVE_CANCEL", u"Cance&l Saving Selected Items\tCtrl+L"},
      {u"S_STATUS_CANCEL", u"Ready (Action cancelled, drive is scanned only partially)"},
      {u"S_FILE_SAVE_CANCEL_CONFIRM_BODY", u"Cancel saving selected items?"},
      {u"S_FILE_SAVE_CANCEL_CONFIRM_CAPTION", u"Confirm cancellation"},
      {u"S_FILE_OPEN_CANCEL_CONFIRM_BODY", u"Are you sure to cancel?"},
      {u"S_FILE_OPEN_CANCEL_CONFIRM_CAPTION", u"Confirm cancellation"},
      {u"S_FILE_OPEN_PARTITION", u"Op&en Partition...\tCtrl+E"},
      {u"S_FILE_OPEN_PARTITION_CANCEL", u"Cancel Pa&rtition Opening\tCtrl+R"},
  };
  for (const auto& [key, text] : table) {
    SCOPED_TRACE(WString(key).ToUtf8());
    WString keyHandle(key);
    WString answer(u"old");  // the host's handle: assigning releases its old block
    WString keep = answer;
    char16_t* out = answer.Detach();
    char16_t* passed = WString(keyHandle).Detach();  // a reference the plug-in takes over
    ASSERT_EQ(keyHandle.data()->refs, 2);
    EXPECT_EQ(GetProductString(passed, &out), 1);
    EXPECT_EQ(keyHandle.data()->refs, 1);
    EXPECT_EQ(keep.data()->refs, 1);
    const WString received = WString::Attach(out);
    EXPECT_EQ(received, text);
  }
}

TEST(GetProductString, AnUnknownOrLowerCaseKeyLeavesTheOutputUntouched) {
  for (const char16_t* key : {u"s_file_open", u"S_FILE_OPEN ", u"", u"S_UNKNOWN"}) {
    WString keyHandle(key);
    WString answer(u"untouched");
    char16_t* out = answer.raw();
    char16_t* passed = WString(keyHandle).Detach();
    EXPECT_EQ(GetProductString(passed, &out), 0);
    EXPECT_EQ(out, answer.raw());
    EXPECT_EQ(answer, u"untouched");
    if (!keyHandle.empty()) {
      EXPECT_EQ(keyHandle.data()->refs, 1);
    }
  }
}

TEST(GetProductFeature, BuildsAMarshalableRecordWithEightFlagsSet) {
  alignas(sProducFeature) unsigned char memory[sizeof(sProducFeature)];
  std::memset(memory, 0xCC, sizeof memory);
  GetProductFeature(memory);
  auto* feature = reinterpret_cast<sProducFeature*>(memory);
  for (uint8_t flag : feature->flags) EXPECT_EQ(flag, 1);
  // The host marshals it through the table of operations written into its memory.
  IMarshalable<mProducFeature>* record = feature;
  mProducFeature* plain = nullptr;
  ASSERT_TRUE(record->Marshal(&plain));
  for (uint8_t flag : plain->flags) EXPECT_EQ(flag, 1);
  EXPECT_TRUE(record->FreeMarshaled(plain));
}

TEST(ProductFacts, VersionIsZeroAndTheProductCodeIsZeroBeforeARegistration) {
  EXPECT_EQ(GetDllVersion(), 0);
  EXPECT_EQ(GetProductCode(), 0);
}

TEST(CheckCommandLineParams, SetsOneBitPerParameterAndAlwaysReturnsZero) {
  struct Case {
    uint32_t mask;
    int32_t count;
    uint32_t expected;
  };
  const Case cases[] = {
      {0, 3, 7u},           {0, 40, 0xFFFFFFFFu}, {0, 32, 0xFFFFFFFFu}, {0, 31, 0x7FFFFFFFu},
      {0, 1, 1u},           {0x100, 2, 0x103u},   {0x80, 0, 0x80u},     {0x80, -5, 0x80u},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.count);
    uint32_t mask = tc.mask;
    EXPECT_EQ(CheckCommandLineParams(&mask, nullptr, tc.count), 0);
    EXPECT_EQ(mask, tc.expected);
  }
}

TEST(GetIconList, ReturnsTheCountAlwaysAndCopiesOnlyIntoRoomForAll) {
  const std::vector<uint32_t> expected = {101, 102, 103, 105, 104, 106, 107, 108, 109, 110, 111, 112, 113,
                                          114, 116, 117, 119, 120, 121, 122, 123, 124, 127, 128, 129, 130,
                                          138, 139, 132, 131, 133, 134, 135, 136, 137, 140, 141, 142};
  EXPECT_EQ(GetIconList(nullptr, 0), 38);
  EXPECT_EQ(GetIconList(nullptr, 100), 38);
  std::vector<uint32_t> small(37, 7);
  EXPECT_EQ(GetIconList(small.data(), 37), 38);
  EXPECT_EQ(small, std::vector<uint32_t>(37, 7));
  std::vector<uint32_t> room(40, 7);
  EXPECT_EQ(GetIconList(room.data(), 40), 38);
  EXPECT_EQ(std::vector<uint32_t>(room.begin(), room.begin() + 38), expected);
  EXPECT_EQ(room[38], 7u);
}

TEST(GetAssociatedFiles, ANullOrEmptyPathAnswersZeroWithoutAnEngine) {
  EXPECT_EQ(GetAssociatedFiles(nullptr, nullptr), 0);
  EXPECT_EQ(GetAssociatedFiles(u"", nullptr), 0);
}

TEST(RecoveryReport, BeforeAnyRecoveryTwoCallsGiveSeparateEqualSets) {
  char16_t** first[4] = {};
  char16_t** second[4] = {};
  EXPECT_EQ(RecoveryReport(&first[0], &first[1], &first[2], &first[3]), 0);
  EXPECT_EQ(RecoveryReport(&second[0], &second[1], &second[2], &second[3]), 0);
  const char16_t* expected[4] = {u"", u"", u"1", u""};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    ASSERT_NE(first[c], nullptr);
    EXPECT_NE(first[c], second[c]);
    EXPECT_EQ(std::u16string(first[c][0]), expected[c]);
    EXPECT_EQ(std::u16string(second[c][0]), expected[c]);
    EXPECT_EQ(first[c][1], nullptr);
    EXPECT_EQ(second[c][1], nullptr);
  }
}

}  // namespace
}  // namespace salvor
