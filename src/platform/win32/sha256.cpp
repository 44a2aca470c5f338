/*
 * Computes a SHA-256 digest with BCrypt in three steps: the constructor opens the algorithm and
 * the hash, Update feeds data and Finish delivers the digest once. A failure in the constructor or
 * in Update stays in one shared flag, so a caller may check the result of Finish alone.
 */
#include "platform/sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <limits>

namespace salvor::os {
namespace {
bool Succeeded(NTSTATUS status) { return status >= 0; }
}  // namespace

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool failed = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  // A null hash object buffer lets BCrypt keep the object itself (Windows 7 and later).
  state_->failed = !Succeeded(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
                   !Succeeded(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

// The hash goes before the provider it was created from; a handle is null when its opening step
// failed or was not reached.
Sha256::~Sha256() {
  if (state_->hash != nullptr) BCryptDestroyHash(state_->hash);
  if (state_->algorithm != nullptr) BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

bool Sha256::Update(const void* data, size_t size) {
  auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));  // BCrypt only reads the input
  while (!state_->failed && size != 0) {
    // BCryptHashData takes a 32-bit length, so larger input goes in pieces: 5368709120 bytes
    // become 4294967295 and then 1073741825.
    const ULONG chunk = size > std::numeric_limits<ULONG>::max() ? std::numeric_limits<ULONG>::max()
                                                                  : static_cast<ULONG>(size);
    state_->failed = !Succeeded(BCryptHashData(state_->hash, bytes, chunk, 0));
    bytes += chunk;
    size -= chunk;
  }
  return !state_->failed;
}

std::optional<Sha256Digest> Sha256::Finish() {
  Sha256Digest digest{};
  if (state_->failed || !Succeeded(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    state_->failed = true;
    return std::nullopt;
  }
  state_->failed = true;  // a finished hash takes no more data
  return digest;
}

}  // namespace salvor::os
