// Read proxies: the plug-in's file reader opens, reads, positions and sizes its file
// through one of these, chosen by the name. A normal path goes to the file system; the
// reserved name ":stream:" goes to an external data source a host could hand over. The
// operations keep the Win32 shapes (handles, 32-bit halves, BOOL results).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "abi/callconv.h"
#include "base/wstring.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace salvor {

using ProxyHandle = intptr_t;
inline constexpr ProxyHandle kInvalidProxyHandle = -1;
inline constexpr uint32_t kInvalidSetFilePointer = 0xFFFFFFFFu;
inline constexpr uint32_t kInvalidFileSize = 0xFFFFFFFFu;

// Win32 values the callers pass.
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kFileShareRead = 1, kFileShareWrite = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kFileFlagRandomAccess = 0x10000000u;
inline constexpr uint32_t kFileBegin = 0, kFileCurrent = 1, kFileEnd = 2;

class IReadProxy {
 public:
  virtual ~IReadProxy() = default;
  virtual ProxyHandle Open(const char16_t* path, uint32_t access, uint32_t shareMode, void* security,
                           uint32_t disposition, uint32_t flags, ProxyHandle templateFile);
  virtual int32_t Close(ProxyHandle handle);
  virtual int32_t Read(ProxyHandle handle, void* buffer, uint32_t toRead, uint32_t* bytesRead, void* overlapped);
  virtual uint32_t Seek(ProxyHandle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method);
  virtual uint32_t GetSize(ProxyHandle handle, uint32_t* sizeHigh);
  // The creation, last-access and last-write times of the open file (UTC; 0 for one
  // that cannot be read).
  virtual os::FileTimes Times(ProxyHandle handle);
};

// The file system, one open file per proxy.
class WinApiReadProxy : public IReadProxy {
 public:
  ProxyHandle Open(const char16_t* path, uint32_t access, uint32_t shareMode, void* security, uint32_t disposition,
                   uint32_t flags, ProxyHandle templateFile) override;
  int32_t Close(ProxyHandle handle) override;
  int32_t Read(ProxyHandle handle, void* buffer, uint32_t toRead, uint32_t* bytesRead, void* overlapped) override;
  uint32_t Seek(ProxyHandle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method) override;
  uint32_t GetSize(ProxyHandle handle, uint32_t* sizeHigh) override;
  os::FileTimes Times(ProxyHandle handle) override;

 private:
  bool Owns(ProxyHandle handle) const { return handle == kOwnHandle && file_.IsOpen(); }
  static constexpr ProxyHandle kOwnHandle = 1;
  os::File file_;
};

// The host's external data source: two functions, in this order. The read function is
// callee-cleans on i686.
struct ExternalDataSource {
  uint64_t(SALVOR_CDECL* size)();
  uint32_t(SALVOR_STDCALL* read)(void* buffer, uint32_t count, uint64_t offset);
};

// Nothing in the plug-in sets it (SetExternalDataSource has no effect); tests do.
void SetExternalDataSourceForTests(const ExternalDataSource* source);
const ExternalDataSource* CurrentExternalDataSource();

class StreamReadProxy : public IReadProxy {
 public:
  static constexpr uint64_t kUnknownSize = ~0ull;
  ProxyHandle Open(const char16_t* path, uint32_t access, uint32_t shareMode, void* security, uint32_t disposition,
                   uint32_t flags, ProxyHandle templateFile) override;
  int32_t Close(ProxyHandle handle) override;
  int32_t Read(ProxyHandle handle, void* buffer, uint32_t toRead, uint32_t* bytesRead, void* overlapped) override;
  uint32_t Seek(ProxyHandle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method) override;
  uint32_t GetSize(ProxyHandle handle, uint32_t* sizeHigh) override;

  uint64_t position = 0;
  uint64_t size = kUnknownSize;
};

// ":stream:" exactly (case-sensitive) gives a StreamReadProxy, anything else (also null)
// a WinApiReadProxy; null when memory runs out.
std::unique_ptr<IReadProxy> CreateReadProxy(const char16_t* name);

}  // namespace salvor
