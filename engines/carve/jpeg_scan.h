// The entropy-coded data of a sequential Huffman JPEG scan, decoded symbol by symbol (no
// pixels are made): every code in its table, no block past 64 coefficients, the restart
// markers in order after exactly their interval, and the frame's count of MCUs before
// the marker that ends it. Wrong bytes in a scan (a cluster of another file) fail it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "carve_input.h"

namespace salvor::carve {

struct HuffmanTable {
  bool defined = false;
  // By the next kFastBits bits: codes of up to that length as (length << 8 | symbol), and
  // those whose extra bits (the low four bits of the symbol) end within them as (code and
  // extra bits << 8 | symbol); 0 for others.
  static constexpr int kFastBits = 11;
  std::array<uint16_t, 1 << kFastBits> fast{}, fastWithBits{};
  std::array<int32_t, 18> maxCode{};  // per length, -1 for none
  std::array<int32_t, 17> firstIndex{}, firstCode{};
  std::array<uint8_t, 256> symbols{};
};

// A DHT segment's tables, each kept at its class and number; false when one does not hold.
bool ReadHuffmanTables(CarveInput& in, uint64_t from, uint64_t end, std::array<HuffmanTable, 8>& tables);

struct ScanLayout {
  struct Component {
    int blocks = 1;  // per MCU
    const HuffmanTable* dc = nullptr;
    const HuffmanTable* ac = nullptr;
  };
  std::vector<Component> components;
  uint64_t mcus = 0;
  uint32_t restartInterval = 0;
  int maxDcCategory = 11, maxAcSize = 10;  // 8-bit samples; 15 and 14 for 12-bit
  // The bits before each marker must be the 1-bits the format pads with (for a file put
  // together from pieces; a file found whole is not held to it).
  bool onesBeforeMarkers = false;
};

// Where a scan's decoding stands: the state to resume it from.
struct ScanState {
  uint64_t pos = 0;  // the next byte to read
  uint64_t bits = 0;
  int bitCount = 0;
  uint64_t mcusDone = 0;
  uint32_t sinceRestart = 0;
  uint8_t nextRestart = 0;
};

class ScanDecoder {
 public:
  ScanDecoder(CarveInput& in, const ScanLayout& layout) : in_(in), layout_(layout) {}

  // Decodes from `state` to the scan's end: the offset of the marker after it, or nothing.
  // Every `snapshotEvery` bytes a state is kept (for a resumed decoding).
  std::optional<uint64_t> Decode(ScanState state, std::vector<ScanState>* snapshots, uint64_t snapshotEvery);

 private:
  bool Fill(ScanState& s, int need);
  std::optional<int> Symbol(ScanState& s, const HuffmanTable& t);
  // A symbol and its extra bits (as many as its low four bits say).
  std::optional<int> SymbolAndBits(ScanState& s, const HuffmanTable& t);
  bool Block(ScanState& s, const ScanLayout::Component& c);
  bool ToMarker(ScanState& s);
  std::optional<uint8_t> Byte(uint64_t at);

  CarveInput& in_;
  const ScanLayout& layout_;
  bool atMarker_ = false;
  uint64_t markerAt_ = 0;
  std::array<uint8_t, 4096> buffer_{};
  uint64_t bufferAt_ = 0;
  size_t bufferBytes_ = 0;
};

}  // namespace salvor::carve
