// xBakDispetcher: the dispatcher of this plug-in. For now it only provides its engines:
// `maxRunning` workers and the main engine, made when the source is initialised.
#pragma once
#include "dispatcher/dispetcher.h"

namespace salvor {

class xBakDispetcher : public xDispetcher {
 public:
  static constexpr int32_t kMaxRunning = 5;

  xBakDispetcher(xQueryFactory* factory, abi::HostQueryCallback callback, uint32_t cookie);

  int32_t InitDispetcher(void* record, bool isReinit) override;
};

}  // namespace salvor
