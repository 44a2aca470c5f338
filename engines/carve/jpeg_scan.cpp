/*
 * Checks a JPEG scan by walking its Huffman codes and finds the marker that ends it; coefficient
 * values are skipped, never rebuilt. ReadHuffmanTables turns a table segment into lookup tables,
 * and Decode then goes through the MCUs block by block, each block drawing symbols from a bit
 * buffer refilled from the input. Position, pending bits and restart counts travel in ScanState,
 * so a copy taken between MCUs can resume the work. The byte buffer and the marker flag belong to
 * the decoder, and Decode resets both before it starts.
 */
#include "jpeg_scan.h"

#include <algorithm>

namespace salvor::carve {

// One segment may hold several tables. On failure, those already read from it stay stored in
// `tables`.
bool ReadHuffmanTables(CarveInput& in, uint64_t from, uint64_t end, std::array<HuffmanTable, 8>& tables) {
  uint64_t pos = from;
  while (pos < end) {
    uint8_t head[17];
    if (pos + 17 > end || !in.Read(pos, head, 17)) return false;
    const int tableClass = head[0] >> 4, number = head[0] & 15;
    if (tableClass > 1 || number > 3) return false;
    int total = 0;
    for (int i = 1; i <= 16; ++i) total += head[i];
    if (total > 256 || pos + 17 + static_cast<uint64_t>(total) > end) return false;
    HuffmanTable t;
    if (!in.Read(pos + 17, t.symbols.data(), static_cast<size_t>(total))) return false;
    // Codes of one length are consecutive, and the next length starts at the following code
    // doubled. With one code of length 2 and five of length 3, the first is 00 and the others run
    // from 010 to 110, so firstCode[3] is 2 and firstIndex[3] is 1.
    int code = 0, index = 0;
    for (int length = 1; length <= 16; ++length) {
      const int count = head[length];
      t.firstCode[length] = code;
      t.firstIndex[length] = index;
      for (int k = 0; k < count; ++k, ++code, ++index) {
        if (code >= (1 << length)) return false;  // more codes than the length can hold
        constexpr int kFast = HuffmanTable::kFastBits;
        if (length <= kFast) {
          // A short code fills every slot that begins with it: one two bits shorter than kFast
          // takes four. The length in the high byte keeps a filled slot from being 0, which means
          // no short code.
          const int spread = 1 << (kFast - length);
          // The symbol's low four bits count the extra bits after the code; where both fit in the
          // index, one lookup can skip them together.
          const int total = length + (t.symbols[index] & 15);
          for (int s = 0; s < spread; ++s) {
            const size_t at = static_cast<size_t>((code << (kFast - length)) | s);
            t.fast[at] = static_cast<uint16_t>(length << 8 | t.symbols[index]);
            if (total <= kFast) t.fastWithBits[at] = static_cast<uint16_t>(total << 8 | t.symbols[index]);
          }
        }
      }
      t.maxCode[length] = count > 0 ? code - 1 : -1;
      code <<= 1;
    }
    t.defined = true;
    tables[static_cast<size_t>(tableClass * 4 + number)] = t;
    pos += 17 + static_cast<uint64_t>(total);
  }
  return true;
}

std::optional<uint8_t> ScanDecoder::Byte(uint64_t at) {
  if (at >= bufferAt_ && at - bufferAt_ < bufferBytes_) return buffer_[static_cast<size_t>(at - bufferAt_)];
  // Emptied first, so a failed read cannot leave old bytes passing as current.
  bufferBytes_ = 0;
  const uint64_t left = in_.limit() > at ? in_.limit() - at : 0;
  if (left == 0) {
    (void)in_.Within(at + 1);
    return std::nullopt;
  }
  const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer_.size()));
  if (!in_.Read(at, buffer_.data(), n)) return std::nullopt;
  bufferAt_ = at;
  bufferBytes_ = n;
  return buffer_[0];
}

// False only when the bytes cannot be read; at a marker the bits stop coming.
bool ScanDecoder::Fill(ScanState& s, int need) {
  // A true result does not promise `need` bits: at a marker there may be fewer, so callers check
  // bitCount.
  while (s.bitCount < need && !atMarker_) {
    // Most bytes: within the buffer and no 0xFF.
    if (s.pos >= bufferAt_ && s.pos - bufferAt_ < bufferBytes_) {
      const uint8_t b = buffer_[static_cast<size_t>(s.pos - bufferAt_)];
      if (b != 0xFF) {
        s.bits = s.bits << 8 | b;
        s.bitCount += 8;
        ++s.pos;
        continue;
      }
    }
    const std::optional<uint8_t> b = Byte(s.pos);
    if (!b) return false;
    if (*b == 0xFF) {
      const std::optional<uint8_t> next = Byte(s.pos + 1);
      if (!next) return false;
      // FF 00 stands for a data byte FF. Anything else is a marker, and s.pos stays on its FF.
      if (*next != 0x00) {
        atMarker_ = true;
        markerAt_ = s.pos;
        break;
      }
      s.pos += 2;
    } else {
      s.pos += 1;
    }
    s.bits = s.bits << 8 | *b;
    s.bitCount += 8;
  }
  return true;
}

std::optional<int> ScanDecoder::Symbol(ScanState& s, const HuffmanTable& t) {
  if (s.bitCount == 0) return std::nullopt;
  const uint64_t bits = s.bits;
  const int have = s.bitCount;
  // Missing bits are filled with zeros on the right: with 101 left and n = 5 it gives 10100. The
  // length checks below reject a code that would need the padding.
  const auto peek = [&](int n) {
    return static_cast<int>((have >= n ? bits >> (have - n) : bits << (n - have)) & ((uint64_t{1} << n) - 1));
  };
  if (const uint16_t v = t.fast[static_cast<size_t>(peek(HuffmanTable::kFastBits))]; v != 0) {
    const int length = v >> 8;
    if (length > have) return std::nullopt;
    s.bitCount -= length;
    return v & 0xFF;
  }
  for (int length = HuffmanTable::kFastBits + 1; length <= 16 && length <= have; ++length) {
    const int code = peek(length);
    if (t.maxCode[length] >= 0 && code <= t.maxCode[length] && code >= t.firstCode[length]) {
      s.bitCount -= length;
      return t.symbols[static_cast<size_t>(t.firstIndex[length] + code - t.firstCode[length])];
    }
  }
  return std::nullopt;  // no code of the table, or the bits ran into a marker
}

// A symbol and its extra bits take 31 bits at most: the buffer is filled well past that.
std::optional<int> ScanDecoder::SymbolAndBits(ScanState& s, const HuffmanTable& t) {
  if (s.bitCount < 32 && !Fill(s, 57)) return std::nullopt;
  constexpr int kFast = HuffmanTable::kFastBits;
  if (s.bitCount >= kFast) {
    const size_t next = static_cast<size_t>((s.bits >> (s.bitCount - kFast)) & ((1u << kFast) - 1));
    if (const uint16_t v = t.fastWithBits[next]; v != 0) {
      s.bitCount -= v >> 8;
      return v & 0xFF;
    }
  }
  const std::optional<int> symbol = Symbol(s, t);
  if (!symbol || s.bitCount < (*symbol & 15)) return std::nullopt;
  s.bitCount -= *symbol & 15;
  return symbol;
}

// One DC symbol, then AC symbols until an end of block or until k reaches 64.
bool ScanDecoder::Block(ScanState& s, const ScanLayout::Component& c) {
  const std::optional<int> dc = SymbolAndBits(s, *c.dc);
  if (!dc || *dc > layout_.maxDcCategory) return false;
  for (int k = 1; k < 64;) {
    const std::optional<int> rs = SymbolAndBits(s, *c.ac);
    if (!rs) return false;
    const int run = *rs >> 4, size = *rs & 15;
    if (size == 0) {
      if (run == 0) return true;  // end of block
      if (run != 15) return false;  // no such symbol in a sequential scan
      // Sixteen zeros: from k = 48 they fill the block exactly, from 49 they overrun it.
      k += 16;
      if (k > 64) return false;
      continue;
    }
    k += run;
    if (k > 63 || size > layout_.maxAcSize) return false;
    ++k;
  }
  return true;
}

// At the end of an interval or of the scan: no whole byte may be left before the marker.
bool ScanDecoder::ToMarker(ScanState& s) {
  while (!atMarker_) {
    // With 3 bits left and no marker next, Fill brings them to 11 and the check fails.
    if (s.bitCount >= 8) return false;
    if (!Fill(s, s.bitCount + 8)) return false;
  }
  if (s.bitCount >= 8) return false;
  const uint64_t padding = (uint64_t{1} << s.bitCount) - 1;
  return !layout_.onesBeforeMarkers || (s.bits & padding) == padding;
}

std::optional<uint64_t> ScanDecoder::Decode(ScanState s, std::vector<ScanState>* snapshots, uint64_t snapshotEvery) {
  atMarker_ = false;
  bufferBytes_ = 0;
  // The next multiple of snapshotEvery: from 5000 with steps of 2048, it is 6144.
  uint64_t nextSnapshot = snapshots != nullptr ? (s.pos / snapshotEvery + 1) * snapshotEvery : UINT64_MAX;
  while (s.mcusDone < layout_.mcus) {
    for (const ScanLayout::Component& c : layout_.components) {
      for (int b = 0; b < c.blocks; ++b) {
        if (!Block(s, c)) return std::nullopt;
      }
    }
    ++s.mcusDone;
    ++s.sinceRestart;
    // s.pos may be ahead of the decoded bits; those read but unused are kept in s.bits, so the
    // state is complete.
    if (s.pos >= nextSnapshot && !atMarker_) {
      snapshots->push_back(s);
      nextSnapshot = (s.pos / snapshotEvery + 1) * snapshotEvery;
    }
    // The last interval has no restart marker; the check after the loop covers its end.
    if (layout_.restartInterval != 0 && s.sinceRestart == layout_.restartInterval && s.mcusDone < layout_.mcus) {
      if (!ToMarker(s)) return std::nullopt;
      uint64_t at = markerAt_;
      while (Byte(at + 1) == 0xFF) ++at;  // fill bytes
      // Restart markers count from D0 to D7 and wrap, so a missing or repeated one fails here.
      if (Byte(at + 1) != 0xD0 + s.nextRestart) return std::nullopt;
      s.pos = at + 2;
      // The padding before the marker is dropped, as the next interval starts on a whole byte.
      s.bits = 0;
      s.bitCount = 0;
      s.sinceRestart = 0;
      s.nextRestart = static_cast<uint8_t>((s.nextRestart + 1) & 7);
      atMarker_ = false;
      in_.Validated(s.pos);
    }
  }
  if (!ToMarker(s)) return std::nullopt;
  return markerAt_;
}

}  // namespace salvor::carve
