// SHA-256 through the system's cryptography library (OpenSSL's libcrypto on POSIX,
// BCrypt on Windows), for hosts that fingerprint what a recovery wrote. It lives in a
// library of its own (salvor_sha256), so only what hashes links the cryptography.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace salvor::os {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // False when the library refused the bytes (or could not start): the digest is lost.
  [[nodiscard]] bool Update(const void* data, size_t size);
  // The digest of everything given so far; nullopt after a failure. One call per object.
  [[nodiscard]] std::optional<Sha256Digest> Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Lower-case hexadecimal, as sha256sum prints it.
std::string HexDigest(const Sha256Digest& digest);

}  // namespace salvor::os
