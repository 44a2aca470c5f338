#include "file_saver.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/safe_component.h"
#include "bounded_text.h"
#include "carve/carved_pieces.h"
#include "contract/engine_extensions.h"
#include "dos_time.h"
#include "engine_data.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/sha256.h"
#include "platform/path.h"
#include "platform/utf8.h"
#include "shared/save_account.h"
#include "shared/unique_name.h"
#include "source_cache.h"

namespace salvor::portable {
namespace {

constexpr size_t kChunk = 1 << 20;

// The failures that mean the output as a whole cannot be written: the recovery stops.
bool IsOutputFailure(os::FsErrorKind kind) {
  return kind == os::FsErrorKind::NoSpace || kind == os::FsErrorKind::ReadOnly || kind == os::FsErrorKind::AccessDenied;
}

int32_t ResultOf(const os::FsError& error) { return IsOutputFailure(error.kind) ? kSaveCannotWrite : 0; }

struct Created {
  os::File file;
  std::u16string name;  // in the folder
  os::FsError error;    // why no file was made
  std::u16string renaming;
};

// A new file relative to the opened folder: nothing there is overwritten or followed.
Created CreateUnique(os::Folder& folder, std::u16string_view component) {
  Created out;
  const engine::UniqueName made = engine::MakeUniqueName(component, [&](const std::u16string& name) {
    os::Result<os::File> opened = folder.CreateNewFile(name);
    if (opened) {
      out.file = std::move(*opened);
      return engine::NameTry::Made;
    }
    out.error = opened.error();
    if (out.error.kind == os::FsErrorKind::Exists) return engine::NameTry::Taken;
    return os::IsNameRefusedError(out.error.systemCode) ? engine::NameTry::Refused : engine::NameTry::Failed;
  });
  out.name = made.name;
  out.renaming = made.renaming;
  return out;
}

// Seconds since 1970 -> FILETIME; 0 for none.
os::FileTime FileTimeOf(int64_t seconds) {
  constexpr int64_t kSeconds1601To1970 = 11644473600;
  if (seconds == 0 || seconds < -kSeconds1601To1970 || seconds > int64_t{1} << 40) return 0;
  return static_cast<os::FileTime>(seconds + kSeconds1601To1970) * 10000000u;
}

// The output folder: opened once for the save, its path for the account.
struct OutputFolder {
  os::Folder folder;
  std::u16string path;  // ends with a separator
};

int32_t WriteContent(FileContent& content, uint64_t size, int64_t modified, OutputFolder& out,
                     const std::u16string& component, const uint8_t* cancel) {
  Created created = CreateUnique(out.folder, component);
  if (!created.file.IsOpen()) {
    engine::NoteSaveReason(u"cannot create the file: " + created.error.systemText);
    return ResultOf(created.error);
  }
  auto removeWith = [&](std::u16string reason, int32_t result) {
    (void)created.file.Close();
    (void)out.folder.RemoveFile(created.name);  // no cut-short file passes for a recovered one
    engine::NoteSaveReason(std::move(reason));
    return result;
  };
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(size, kChunk)));
  // The bytes as they go into the file: the host needs no second pass over it for its hash,
  // and one that keeps no hashes gets none made.
  std::optional<os::Sha256> hash;
  if (engine::SaveHashing()) hash.emplace();
  bool hashed = hash.has_value();
  uint64_t done = 0;
  std::u16string stopped;
  while (done < size) {
    if (KqCancelRequested(cancel)) return removeWith(u"cancelled", 0);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size - done, kChunk));
    const size_t got = content.Read(done, buffer.data(), want, stopped);
    if (got > 0) {
      if (const os::Result<> written = created.file.Write(buffer.data(), static_cast<uint32_t>(got)); !written) {
        return removeWith(u"cannot write the file: " + written.error().systemText, ResultOf(written.error()));
      }
      hashed = hashed && hash->Update(buffer.data(), got);
    }
    done += got;
    if (got < want) break;
  }
  // On the open file: a second lookup of the name costs a small file's save as much again.
  const os::FileTime time = FileTimeOf(modified);
  if (time != 0) (void)created.file.SetTimes(nullptr, nullptr, &time);
  if (const os::Result<> closed = created.file.Close(); !closed) {
    (void)out.folder.RemoveFile(created.name);
    engine::NoteSaveReason(u"cannot write the file: " + closed.error().systemText);
    return ResultOf(closed.error());
  }
  if (done < size) {
    engine::NoteSaveReason(u"content stops at byte " + DecimalText(done) + u" of " + DecimalText(size) + u": " +
                           (stopped.empty() ? std::u16string(u"the source ends") : stopped));
    // Nothing read is nothing recovered; a part is kept under the file's name, said so.
    if (done == 0) {
      (void)out.folder.RemoveFile(created.name);
      return 0;
    }
  } else if (!created.renaming.empty()) {
    engine::NoteSaveReason(created.renaming);
  }
  engine::NoteSavedPath(Utf16ToUtf8(os::DisplayPath(out.path + created.name)));
  if (hashed) {
    if (const std::optional<os::Sha256Digest> digest = hash->Finish()) engine::NoteSavedDigest(*digest);
  }
  return done == size ? 1 : kSavePartial;
}

int64_t ParsedModified(const UGElement& e);

// A carved file's bytes: straight from the image, where the carving found them.
class CarvedContent final : public FileContent {
 public:
  CarvedContent(ImageReader& image, carve::CarvedPieces pieces) : image_(image), pieces_(pieces) {}
  size_t Read(uint64_t offset, void* buffer, size_t length, std::u16string& why) override {
    size_t done = 0;
    while (done < length) {
      const size_t run = static_cast<size_t>(pieces_.RunBytes(offset + done, length - done));
      const size_t got = image_.Read(pieces_.ImageOffset(offset + done), static_cast<uint8_t*>(buffer) + done, run);
      done += got;
      if (got < run) {
        why = u"the source ends";
        break;
      }
    }
    return done;
  }

 private:
  ImageReader& image_;
  carve::CarvedPieces pieces_;
};

}  // namespace

int32_t SaveFile(const char16_t* sourcePath, const UGElement* element, const char16_t* outputDirectory,
                 const uint8_t* cancel) {
  engine::ClearLastSave();
  if (sourcePath == nullptr || element == nullptr || element->name == nullptr || outputDirectory == nullptr) {
    engine::NoteSaveReason(u"the save was given no file");
    return 0;
  }
  const std::optional<FileLocation> where = DecodeLocation(*element);
  if (!where) {
    engine::NoteSaveReason(u"the object carries no location of this engine");
    return 0;
  }
  if (where->ref.flags & FileRef::kFolder) {
    engine::NoteSaveReason(u"the object is neither a file nor a link");
    return 0;
  }
  OutputFolder out;
  out.path = BoundedText(outputDirectory);
  if (out.path.empty()) {
    engine::NoteSaveReason(u"the save was given no folder");
    return 0;
  }
  if (!os::IsPathSeparator(out.path.back())) out.path += u'\\';
  // A folder that is a link (one recovered earlier under a name a later folder has) is
  // refused, not followed.
  os::Result<os::Folder> opened = os::Folder::Open(out.path);
  if (!opened) {
    const os::FsError& error = opened.error();
    if (error.kind == os::FsErrorKind::InTheWay) {
      engine::NoteSaveReason(u"cannot open the output folder: it is no folder of its own (a link or a file)");
      return 0;
    }
    if (error.kind == os::FsErrorKind::NotFound) {
      engine::NoteSaveReason(u"cannot open the output folder: it does not exist");
      return 0;
    }
    engine::NoteSaveReason(u"cannot open the output folder: " + error.systemText);
    return ResultOf(error);
  }
  out.folder = std::move(*opened);
  const std::u16string component = SafeComponent(BoundedText(element->name), ComponentRules::Posix);

  SourceCache::Access access = SourceCache::Instance().Acquire(BoundedText(sourcePath));
  Source* source = access.source();
  if (source == nullptr) {
    engine::NoteSaveReason(u"the source cannot be opened");
    return 0;
  }
  if (where->ref.flags & FileRef::kCarved) {
    if (where->ref.meta >= source->image().size() || where->ref.extra == 0) {
      engine::NoteSaveReason(u"the carved file lies outside the source");
      return 0;
    }
    const uint64_t size = std::min(element->size, where->ref.extra);
    const carve::CarvedPieces pieces{where->ref.meta, where->firstPiece < size ? where->firstPiece : 0, where->gap};
    CarvedContent carved(source->image(), pieces);
    const int32_t result = WriteContent(carved, size, ParsedModified(*element), out, component, cancel);
    if (result == 1 && pieces.firstPiece != 0) engine::NoteSaveReason(std::u16string(carve::kTwoPiecesNote));
    return result;
  }
  FileSystem* fs = source->FileSystemAt(where->fsOffset, where->volumeLength, where->kind);
  if (fs == nullptr) {
    engine::NoteSaveReason(u"the file's file system is no longer found in the source");
    return 0;
  }
  // The size comes back from the plug-in's tree: no more than the file system holds.
  const uint64_t size = std::min(element->size, fs->bytes());
  std::u16string why;
  std::unique_ptr<FileContent> content = fs->Open(where->ref, size, why);
  if (!content) {
    engine::NoteSaveReason(u"content stops at byte 0 of " + DecimalText(size) + u": " + why);
    return 0;
  }
  return WriteContent(*content, size, ParsedModified(*element), out, component, cancel);
}

namespace {

// The modification date the walk wrote into the record, "DD.MM.YYYY HH:MM:SS" in UTC.
int64_t ParsedModified(const UGElement& e) {
  const char16_t* t = e.modified;
  auto digits = [t](int at, int n, int* out) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
      const char16_t c = t[at + i];
      if (c < u'0' || c > u'9') return false;
      v = v * 10 + (c - u'0');
    }
    *out = v;
    return true;
  };
  int day, month, year, hour, minute, second;
  if (!digits(0, 2, &day) || !digits(3, 2, &month) || !digits(6, 4, &year) || !digits(11, 2, &hour) ||
      !digits(14, 2, &minute) || !digits(17, 2, &second) || month < 1 || month > 12 || day < 1 || day > 31) {
    return 0;
  }
  return UnixSecondsOf(static_cast<unsigned>(year), static_cast<unsigned>(month), static_cast<unsigned>(day),
                       static_cast<unsigned>(hour), static_cast<unsigned>(minute), static_cast<unsigned>(second));
}

}  // namespace

}  // namespace salvor::portable
