/*
 * Compares SHA-256 digests with known values while varying how the input is cut into Update calls,
 * then checks that a finished hash refuses further use.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace salvor::os {
namespace {

// Empty input skips the loop, so Finish runs with no Update before it. The last piece is cut to
// what remains, and "failed" can match no digest.
std::string DigestOf(const std::string& bytes, size_t piece) {
  Sha256 hash;
  for (size_t at = 0; at < bytes.size(); at += piece)
    EXPECT_TRUE(hash.Update(bytes.data() + at, std::min(piece, bytes.size() - at)));
  const auto digest = hash.Finish();
  return digest ? HexDigest(*digest) : "failed";
}

// The FIPS 180-2 examples, the empty input and a multi-block input, whole and in pieces
// that straddle the 64-byte blocks.
TEST(Sha256, KnownVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // A piece of 63 bytes shifts by one against each 64-byte block, and 65537 is 1024 blocks plus
    // one byte, so leftover bytes must carry over between calls.
    for (size_t piece : {size_t{1000000}, size_t{1}, size_t{63}, size_t{65537}}) {
      if (piece == 1 && c.input.size() > 1000) continue;  // a million single calls add nothing
      EXPECT_EQ(DigestOf(c.input, piece), c.digest) << c.input.substr(0, 16) << " in pieces of " << piece;
    }
  }
}

TEST(Sha256, FinishedHashTakesNoMore) {
  Sha256 hash;
  ASSERT_TRUE(hash.Update("abc", 3));
  ASSERT_TRUE(hash.Finish().has_value());
  EXPECT_FALSE(hash.Update("d", 1));
  EXPECT_FALSE(hash.Finish().has_value());
}

}  // namespace
}  // namespace salvor::os
