/*
 * Sorts a source path by what the system says it is and puts into words why a source or an output
 * folder is turned down. SourceRefusal builds on KindOfSource, then opens a file or drive as a
 * trial, so that a failure to open it is told with its own error. OutputOnSource and NotAnImage
 * stand apart: one compares two paths, the other asks the plug-in session about the format. In
 * these three an empty string means there is nothing to object to.
 */
#include "source_kind.h"

#include "output_words.h"
#include <cstdio>

#include "platform/block_device.h"
#include "platform/file.h"
#include "platform/same_disk.h"
#include "plugin_session.h"

namespace salvor::cli {

namespace fs = std::filesystem;

SourceKind KindOfSource(const fs::path& source) {
  // Judged by the path's form before the file system is asked, so a device path counts as a block
  // device even when no such drive exists; SourceRefusal then reports the failed open.
  if (os::IsDevicePath(source.u16string())) return SourceKind::BlockDevice;
  std::error_code ec;
  const fs::file_status status = fs::status(source, ec);
  switch (status.type()) {
    case fs::file_type::not_found: return SourceKind::Missing;
    case fs::file_type::regular: return SourceKind::File;
    case fs::file_type::block: return SourceKind::BlockDevice;
    case fs::file_type::directory: return SourceKind::Folder;
    case fs::file_type::fifo: return SourceKind::Pipe;
    case fs::file_type::socket: return SourceKind::Socket;
    case fs::file_type::character: return SourceKind::CharacterDevice;
    // A status that could not be read, with an error set, counts as missing; Other is left for a
    // type that was read without error but has no case above.
    default: return ec ? SourceKind::Missing : SourceKind::Other;
  }
}

std::string SourceRefusal(const fs::path& source, const std::function<bool()>& engineReadsFolders) {
  const std::string name = Utf8(source.u16string());
  const char* what = nullptr;
  switch (KindOfSource(source)) {
    case SourceKind::BlockDevice: {
      // As the engine opens it: read-only, shared with the system that has it mounted.
      os::Result<os::BlockDevice> opened = os::BlockDevice::Open(source.u16string());
      if (!opened) return "cannot open " + name + ": " + ErrorWords(opened.error());
      return std::string();
    }
    case SourceKind::File: {
      os::Result<os::File> opened =
          os::File::Open(source.u16string(), os::FileAccess::Read, os::FileCreation::OpenExisting);
      if (!opened) return "cannot open " + name + ": " + ErrorWords(opened.error());
      (void)opened->Close();
      return std::string();
    }
    case SourceKind::Missing: return "the source " + name + " does not exist";
    case SourceKind::Folder:
      if (engineReadsFolders && engineReadsFolders()) return std::string();
      what = "a folder";
      break;
    case SourceKind::Pipe: what = "a pipe"; break;
    case SourceKind::Socket: what = "a socket"; break;
    case SourceKind::CharacterDevice: what = "a character device"; break;
    case SourceKind::Other: return name + " is not a disk image or a drive";
  }
  // Reached by the cases that set `what` and break; the rest have returned by now.
  return name + " is " + what + ", not a disk image or a drive";
}

}  // namespace salvor::cli

namespace salvor::cli {

std::string OutputOnSource(const fs::path& outDir, const fs::path& source, bool allowed) {
  if (!os::FolderLiesOnSource(outDir.u16string(), source.u16string())) return std::string();
  const std::string where = "the output folder " + Utf8(outDir.u16string()) + " lies on the source " +
                            Utf8(source.u16string());
  if (!allowed) return where + ": choose another disk (--allow-same-disk goes on anyway)";
  std::fprintf(stderr, "salvor: warning: %s: what is written there may overwrite what is to be recovered\n",
               where.c_str());
  return std::string();
}

std::string NotAnImage(PluginSession& session, const fs::path& source) {
  // When the engine gives no answer it counts as recognising the source, so the message is not
  // built on a guess.
  if (session.EngineRecognises(source.u16string()).value_or(true)) return std::string();
  // The first of the engine's lines names its image formats.
  std::string formats = session.EngineFormats();
  // Without a line break find() gives npos and the whole text stays. "images: a, b" followed by
  // more lines ends up as "a, b".
  formats = formats.substr(0, formats.find('\n'));
  constexpr std::string_view kImages = "images: ";
  if (formats.compare(0, kImages.size(), kImages) == 0) formats.erase(0, kImages.size());
  return Utf8(source.u16string()) + " is not a disk image salvor can read" +
         (formats.empty() ? std::string() : " (formats: " + formats + ")");
}

}  // namespace salvor::cli
