// The source as one run of bytes, whatever holds it: a raw image (one file, or split into
// .001, .002 …), a fixed or dynamic VHD, or a device. Every read below the file systems
// comes through here, and nothing here ever writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace salvor::portable {

class ImageReader {
 public:
  virtual ~ImageReader() = default;
  virtual uint64_t size() const = 0;
  // Up to `length` bytes at `offset`: fewer at the end of the image or where it cannot
  // be read (the bytes read, counted for the progress, are in bytesRead()).
  [[nodiscard]] size_t Read(uint64_t offset, void* buffer, size_t length);
  uint64_t bytesRead() const { return bytesRead_; }

 protected:
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t length) = 0;

 private:
  uint64_t bytesRead_ = 0;
};

// A part of another reader (a partition): reads stop at its end.
class ReaderWindow final : public ImageReader {
 public:
  ReaderWindow(ImageReader& base, uint64_t offset, uint64_t length) : base_(base), offset_(offset), length_(length) {}
  uint64_t size() const override { return length_; }
  uint64_t offset() const { return offset_; }

 protected:
  size_t ReadAt(uint64_t offset, void* buffer, size_t length) override;

 private:
  ImageReader& base_;
  uint64_t offset_, length_;
};

struct OpenedImage {
  std::unique_ptr<ImageReader> image;
  bool noAccess = false;  // the file exists but this user may not read it
  std::u16string why;     // what failed, when no image
};

// The image of a source path: a drive, partition or volume (device_image.h), a VHD by
// its footer, a first segment "NAME.001" with the segments that follow it, or the file
// as it is.
OpenedImage OpenImage(std::u16string_view path);

// Whether the path is the first segment of a split image with further segments.
bool HasFurtherSegments(std::u16string_view path);

}  // namespace salvor::portable
