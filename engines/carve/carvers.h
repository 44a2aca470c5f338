// The carvers: each takes a candidate that starts with its format's signature, follows
// the format's structure to the file's true end and returns the file, or nothing when
// the structure does not hold. Each is bounded: it reads no more than its format's
// largest plausible file and the input's limit, and every step moves forward.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "carve_input.h"

namespace salvor::carve {

struct CarvedFile {
  uint64_t length = 0;
  std::string extension;  // also the name of the type's folder ("jpg", "docx" …)
  int64_t created = 0;    // seconds since 1970 from the content, 0 when it holds none
  int64_t modified = 0;
  // A file in two pieces: the bytes of the first (from its start) and of the gap after
  // it, before the second; 0 for a file in one piece.
  uint64_t firstPiece = 0;
  uint64_t gap = 0;
};

using Carver = std::optional<CarvedFile> (*)(CarveInput& in);

std::optional<CarvedFile> CarveJpeg(CarveInput& in);
std::optional<CarvedFile> CarvePng(CarveInput& in);
std::optional<CarvedFile> CarveGif(CarveInput& in);
std::optional<CarvedFile> CarveBmp(CarveInput& in);
std::optional<CarvedFile> CarvePdf(CarveInput& in);
std::optional<CarvedFile> CarveZip(CarveInput& in);
std::optional<CarvedFile> CarveSqlite(CarveInput& in);
std::optional<CarvedFile> CarveRiff(CarveInput& in);
std::optional<CarvedFile> CarveMp4(CarveInput& in);
std::optional<CarvedFile> CarveMp3(CarveInput& in);
std::optional<CarvedFile> CarveMatroska(CarveInput& in);
std::optional<CarvedFile> CarveOgg(CarveInput& in);
std::optional<CarvedFile> CarveFlac(CarveInput& in);
std::optional<CarvedFile> Carve7z(CarveInput& in);
std::optional<CarvedFile> CarveGzip(CarveInput& in);
std::optional<CarvedFile> CarveXz(CarveInput& in);
std::optional<CarvedFile> CarveBzip2(CarveInput& in);
std::optional<CarvedFile> CarveRar5(CarveInput& in);
std::optional<CarvedFile> CarveRar4(CarveInput& in);
std::optional<CarvedFile> CarveIco(CarveInput& in);
std::optional<CarvedFile> CarvePsd(CarveInput& in);
std::optional<CarvedFile> CarveTiff(CarveInput& in);
std::optional<CarvedFile> CarveRaf(CarveInput& in);
std::optional<CarvedFile> CarveOle2(CarveInput& in);
std::optional<CarvedFile> CarveRtf(CarveInput& in);

// The carver whose signature the bytes at a candidate's start (at least
// kSignatureBytes of them) carry, or null.
inline constexpr size_t kSignatureBytes = 16;
Carver CarverForSignature(const uint8_t* head);

// The first of the offsets at, at + step, … (each with kSignatureBytes before `size`)
// whose bytes may carry a signature, or `size`: every place CarverForSignature accepts is
// among them, and few others are.
size_t NextSignatureCandidate(const uint8_t* bytes, size_t at, size_t size, size_t step);

// Seconds since 1970 of a civil UTC date and time (no range check).
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second);

}  // namespace salvor::carve
