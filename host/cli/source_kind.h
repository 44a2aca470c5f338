// What a source path names, told before any engine opens it: a pipe, a socket or a
// character device is no disk image, and an engine's open() or read() on one can wait for
// ever. Regular files and block devices are sources; a folder only for an engine that says
// it reads one.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace salvor::cli {

enum class SourceKind { Missing, File, BlockDevice, Folder, Pipe, Socket, CharacterDevice, Other };

// Links are followed: a link to a pipe is a pipe.
SourceKind KindOfSource(const std::filesystem::path& source);

// Empty when the source may go to the engine; else why not, in words (a refusal is exit
// status 3, as every source that cannot be read). A file or drive this user may not read
// is refused here: the engine would only find no data in it. `engineReadsFolders` is
// asked only for a folder.
std::string SourceRefusal(const std::filesystem::path& source, const std::function<bool()>& engineReadsFolders);

// Refuses a recovery into a folder that lies on the source (the image's loop device, a
// partition of the drive): it would overwrite the deleted files it is meant to save.
// Empty when it may go on; with `allowed` (--allow-same-disk) it goes on, and the warning
// is printed.
std::string OutputOnSource(const std::filesystem::path& outDir, const std::filesystem::path& source, bool allowed);

class PluginSession;
// After a parse that found nothing: "… is not a disk image salvor can read (formats: …)"
// when the engine says the source is none of the images it reads; else empty.
std::string NotAnImage(PluginSession& session, const std::filesystem::path& source);

}  // namespace salvor::cli
