// The account of a recovery as the host hears it (abi/recovery_account.h): what the
// recovery did with each object, told as it happens, and what the parse could not read.
// A host that set no account function hears nothing and the recovery costs nothing more.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "abi/recovery_account.h"
#include "base/wstring.h"

namespace salvor {

class xTree;

namespace account {

// The host's function and cookie (null stops the calls). Waits for a call under way.
void Set(abi::AccountFn fn, void* cookie);
bool Listening();

// The SHA-256 of a file's bytes as the engine wrote them, when it said.
using SavedDigest = std::optional<std::array<uint8_t, 32>>;

// The writing starts: `files` files of `bytes` bytes in all are to be recovered into
// `outputFolder` (the run's dated folder), whatever becomes of them.
void Totals(uint32_t files, uint64_t bytes, std::u16string_view outputFolder);
// The run is over (nothing more follows it), as `ending` says.
void Ended(abi::AccountEnding ending);
// A file the recovery asked the engine to save, with SaveUGFile's result; `reason` is
// for anything not written whole (an empty one is filled in from the result).
void FileSaved(const xTree& file, int32_t result, std::u16string_view outputPath, std::u16string_view reason,
               const SavedDigest& digest = std::nullopt, uint64_t unreadBytes = 0);
// A file the recovery did not get to save (its folder could not be made, the output
// refused it).
void FileNotSaved(const xTree& file, std::u16string_view outputPath, std::u16string_view reason);
// Every file at or below `node` as not recovered, for one reason.
void FilesNotSaved(const xTree& node, std::u16string_view reason);
// A folder that could not be made or used; `folder` null for the output folder itself.
void FolderNotMade(const xTree* folder, std::u16string_view outputPath, std::u16string_view reason);
// A part of the source the parse left out.
void Problem(std::u16string_view where, std::u16string_view reason);
// A part of the source the parse read only as far as the image goes.
void PartCut(std::u16string_view where, std::u16string_view reason);
// A part of the source the parse read through a copy of its own.
void PartRepaired(std::u16string_view where, std::u16string_view reason);

// "not enough free space in /out: 10.5 MiB needed, 0.4 MiB free".
WString NotEnoughSpaceReason(const WString& directory, uint64_t needed, uint64_t free);
// "cannot write into /out: permission denied" (no colon part for an empty system text).
WString CannotWriteReason(const WString& directory, std::u16string_view systemText);

// "cannot make the folder /out/x/y: file name too long".
WString CannotMakeFolderReason(const WString& directory, std::u16string_view systemText);

// "the output path is too long for this system: /out/Recovered …".
WString PathTooLongReason(const WString& path);

// The status a save result stands for.
abi::AccountStatus StatusOfSave(int32_t result);
// Names from the volume down, joined by '/' (the volume as the recovery names it).
WString SourcePathOf(const xTree& node);
// Whether the source marks the object deleted (a "DELETED" word in its attributes).
bool IsDeleted(const xTree& node);

}  // namespace account
}  // namespace salvor
