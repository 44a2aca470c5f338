#include "platform/sha256.h"

#include <openssl/evp.h>

namespace salvor::os {
namespace {

// Fetched once: a fetch by name at every start costs a small file's hash more than its bytes.
// Given back when the module holding it goes (an engine that is unloaded): made after
// OpenSSL started, it goes before OpenSSL's own end at exit.
struct FetchedMethod {
  EVP_MD* const method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  ~FetchedMethod() { EVP_MD_free(method); }
};

const EVP_MD* Sha256Method() {
  static const FetchedMethod fetched;
  return fetched.method;
}

}  // namespace

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  bool failed = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  state_->failed = state_->context == nullptr || Sha256Method() == nullptr ||
                   EVP_DigestInit_ex(state_->context, Sha256Method(), nullptr) != 1;
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->context); }

bool Sha256::Update(const void* data, size_t size) {
  if (!state_->failed && size != 0) state_->failed = EVP_DigestUpdate(state_->context, data, size) != 1;
  return !state_->failed;
}

std::optional<Sha256Digest> Sha256::Finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (state_->failed || EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != digest.size()) {
    state_->failed = true;
    return std::nullopt;
  }
  state_->failed = true;  // the context is spent
  return digest;
}

}  // namespace salvor::os
