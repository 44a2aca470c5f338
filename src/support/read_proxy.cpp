/*
 * Reads files in Win32 shapes over two back ends: CreateReadProxy picks the file system or the
 * external source, and callers then work through IReadProxy. WinApiReadProxy checks the handle
 * after Open and splits 64-bit positions and sizes into 32-bit halves. StreamReadProxy ignores
 * handles, keeps its own position and size, and loads the global source pointer afresh in Open and
 * Read.
 */
#include "support/read_proxy.h"

#include <atomic>
#include <new>
#include <string_view>

namespace salvor {
namespace {

std::atomic<const ExternalDataSource*> gExternalSource{nullptr};

}  // namespace

// The base operations report failure or empty times, so a subclass overrides just what it
// supports. StreamReadProxy inherits Times from here.
ProxyHandle IReadProxy::Open(const char16_t*, uint32_t, uint32_t, void*, uint32_t, uint32_t, ProxyHandle) {
  return kInvalidProxyHandle;
}
int32_t IReadProxy::Close(ProxyHandle) { return 0; }
int32_t IReadProxy::Read(ProxyHandle, void*, uint32_t, uint32_t*, void*) { return 0; }
uint32_t IReadProxy::Seek(ProxyHandle, int32_t, int32_t*, uint32_t) { return kInvalidSetFilePointer; }
uint32_t IReadProxy::GetSize(ProxyHandle, uint32_t*) { return kInvalidFileSize; }
os::FileTimes IReadProxy::Times(ProxyHandle) { return {}; }

ProxyHandle WinApiReadProxy::Open(const char16_t* path, uint32_t access, uint32_t shareMode, void*, uint32_t disposition,
                                  uint32_t, ProxyHandle) {
  // One file per proxy: a second Open is refused while the first file is open, as both would share
  // the same handle value.
  if (path == nullptr || file_.IsOpen()) return kInvalidProxyHandle;
  const bool write = (access & 0x40000000u) != 0;
  const os::FileCreation creation = disposition == kOpenExisting ? os::FileCreation::OpenExisting
                                    : disposition == 1           ? os::FileCreation::CreateNew
                                    : disposition == 2           ? os::FileCreation::CreateAlways
                                                                 : os::FileCreation::OpenAlways;
  uint32_t share = 0;
  if (shareMode & kFileShareRead) share |= os::kShareRead;
  if (shareMode & kFileShareWrite) share |= os::kShareWrite;
  os::Result<os::File> opened = os::File::Open(path, write ? os::FileAccess::ReadWrite : os::FileAccess::Read, creation, share);
  if (!opened) return kInvalidProxyHandle;
  file_ = *std::move(opened);
  return kOwnHandle;
}

int32_t WinApiReadProxy::Close(ProxyHandle handle) {
  if (!Owns(handle)) return 0;
  return file_.Close().ok() ? 1 : 0;
}

int32_t WinApiReadProxy::Read(ProxyHandle handle, void* buffer, uint32_t toRead, uint32_t* bytesRead, void*) {
  if (!Owns(handle)) return 0;
  const os::Result<uint32_t> n = file_.Read(buffer, toRead);
  if (bytesRead != nullptr) *bytesRead = n.value_or(0);
  return n ? 1 : 0;
}

uint32_t WinApiReadProxy::Seek(ProxyHandle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method) {
  if (!Owns(handle)) return kInvalidSetFilePointer;
  // With a high half, the two form one signed 64-bit distance; the low half goes through uint32_t
  // so that its sign does not spill into the high one. High -1 and low -16 give -16. Without a
  // high half, the low one is signed by itself.
  const int64_t distance = distanceHigh != nullptr
                               ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                      static_cast<uint32_t>(distanceLow))
                               : static_cast<int64_t>(distanceLow);
  const os::SeekOrigin origin = method == kFileBegin     ? os::SeekOrigin::Begin
                                : method == kFileCurrent ? os::SeekOrigin::Current
                                                         : os::SeekOrigin::End;
  const os::Result<uint64_t> position = file_.Seek(distance, origin);
  if (!position) return kInvalidSetFilePointer;
  if (distanceHigh != nullptr) *distanceHigh = static_cast<int32_t>(*position >> 32);
  return static_cast<uint32_t>(*position);
}

uint32_t WinApiReadProxy::GetSize(ProxyHandle handle, uint32_t* sizeHigh) {
  if (!Owns(handle)) return kInvalidFileSize;
  const os::Result<uint64_t> size = file_.Size();
  if (!size) return kInvalidFileSize;
  // A size of 5368709120 bytes gives high 1 and low 1073741824.
  if (sizeHigh != nullptr) *sizeHigh = static_cast<uint32_t>(*size >> 32);
  return static_cast<uint32_t>(*size);
}

os::FileTimes WinApiReadProxy::Times(ProxyHandle handle) {
  if (!Owns(handle)) return {};
  return file_.Times().value_or(os::FileTimes{});
}

// Only the pointer is stored, so the source must outlive its use by a stream.
void SetExternalDataSourceForTests(const ExternalDataSource* source) { gExternalSource.store(source); }
const ExternalDataSource* CurrentExternalDataSource() { return gExternalSource.load(); }

ProxyHandle StreamReadProxy::Open(const char16_t*, uint32_t, uint32_t, void*, uint32_t, uint32_t, ProxyHandle) {
  const ExternalDataSource* source = CurrentExternalDataSource();
  if (source == nullptr) return kInvalidProxyHandle;
  position = 0;
  // Asked only while the size is unknown; Close makes it unknown again, so the next Open asks
  // anew. A source without a size function counts as empty.
  if (size == kUnknownSize) size = source->size != nullptr ? source->size() : 0;
  return 1;
}

int32_t StreamReadProxy::Close(ProxyHandle) {
  position = 0;
  size = kUnknownSize;
  return -1;
}

int32_t StreamReadProxy::Read(ProxyHandle, void* buffer, uint32_t toRead, uint32_t* bytesRead, void*) {
  const ExternalDataSource* source = CurrentExternalDataSource();
  if (source == nullptr || source->read == nullptr) return 0;
  const uint32_t n = source->read(buffer, toRead, position);
  // Zero bytes returns 0 here and leaves position and *bytesRead untouched, whereas
  // WinApiReadProxy returns 1 for a successful read of zero bytes.
  if (n == 0) return 0;
  position += n;
  if (bytesRead != nullptr) *bytesRead = n;
  return 1;
}

uint32_t StreamReadProxy::Seek(ProxyHandle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method) {
  const uint64_t distance = (static_cast<uint64_t>(distanceHigh != nullptr ? static_cast<uint32_t>(*distanceHigh) : 0u) << 32) |
                            static_cast<uint32_t>(distanceLow);
  if (method == kFileBegin) {
    if (distance >= size) return kInvalidSetFilePointer;
    position = distance;
  } else if (method == kFileCurrent) {
    // The target must lie below size: with size 100 and position 40, a distance of 59 reaches 99
    // and 60 is refused. Comparing with the remainder avoids a sum that could wrap.
    if (distance >= size - position) return kInvalidSetFilePointer;
    position += distance;
  }
  if (distanceHigh != nullptr) *distanceHigh = static_cast<int32_t>(position >> 32);
  return static_cast<uint32_t>(position);
}

// Until Open succeeds, and after Close, size is all ones, so the low half equals kInvalidFileSize.
uint32_t StreamReadProxy::GetSize(ProxyHandle, uint32_t* sizeHigh) {
  if (sizeHigh != nullptr) *sizeHigh = static_cast<uint32_t>(size >> 32);
  return static_cast<uint32_t>(size);
}

std::unique_ptr<IReadProxy> CreateReadProxy(const char16_t* name) {
  // Null is tested first because a string_view must not be built from a null pointer.
  if (name != nullptr && std::u16string_view(name) == u":stream:")
    return std::unique_ptr<IReadProxy>(new (std::nothrow) StreamReadProxy());
  return std::unique_ptr<IReadProxy>(new (std::nothrow) WinApiReadProxy());
}

}  // namespace salvor
