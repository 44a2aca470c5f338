// The carvers' source over libtsk's image: the carving scan reads through it.
#pragma once
#include <tsk/libtsk.h>

#include "carve/scan_source.h"

namespace salvor::tsk {

class TskScanSource final : public carve::ScanSource {
 public:
  explicit TskScanSource(TSK_IMG_INFO* image) : image_(image) {}
  uint64_t size() const override { return image_->size > 0 ? static_cast<uint64_t>(image_->size) : 0; }
  bool Read(uint64_t offset, void* out, size_t length) override {
    if (tsk_img_read(image_, static_cast<TSK_OFF_T>(offset), static_cast<char*>(out), length) ==
        static_cast<ssize_t>(length)) {
      return true;
    }
    tsk_error_reset();
    return false;
  }

 private:
  TSK_IMG_INFO* image_;
};

}  // namespace salvor::tsk
