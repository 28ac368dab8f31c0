#pragma once
// The LZFSE stream format: the compressed form of the Calendar icon's cache bitmap. The decoder
// reads every block kind of the format (raw, LZVN, the two finite-state-entropy kinds and the end
// marker); the encoder writes what the cache file needs, entropy blocks of the second kind and the
// end marker. Streams from outside are untrusted: every count, table and distance is checked and
// the output never grows beyond the size the caller expects.

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace lzfse {

// The decoded bytes of a whole stream (blocks up to the end marker), or none when the stream is
// malformed, truncated or would decode to more than `maxOutput` bytes.
std::optional<QByteArray> decode(QByteArrayView stream, qsizetype maxOutput);
// The same, written straight into the caller's `buffer` of `capacity` bytes: the number of bytes
// decoded, or none as above (the buffer's contents are then unspecified).
std::optional<qsizetype> decodeInto(QByteArrayView stream, char* buffer, qsizetype capacity);

// `input` as one stream of entropy blocks and the end marker.
QByteArray encode(QByteArrayView input);

// Symbol counts of the entropy blocks.
inline constexpr int kLSymbols = 20;
inline constexpr int kMSymbols = 20;
inline constexpr int kDSymbols = 64;
inline constexpr int kLiteralSymbols = 256;
inline constexpr int kLStates = 64;
inline constexpr int kMStates = 64;
inline constexpr int kDStates = 256;
inline constexpr int kLiteralStates = 1024;
inline constexpr uint32_t kMatchesPerBlock = 10000;
inline constexpr uint32_t kLiteralsPerBlock = 4 * kMatchesPerBlock;

inline constexpr uint32_t kEndMagic = 0x24787662;         // "bvx$"
inline constexpr uint32_t kRawMagic = 0x2d787662;         // "bvx-"
inline constexpr uint32_t kEntropyV1Magic = 0x31787662;   // "bvx1"
inline constexpr uint32_t kEntropyV2Magic = 0x32787662;   // "bvx2"
inline constexpr uint32_t kLzvnMagic = 0x6e787662;        // "bvxn"

// One entropy block before its header is packed: both header kinds carry these fields, the
// second kind packs them into bit fields and codes the frequency tables.
struct EntropyBlock {
  uint32_t rawBytes = 0;
  uint32_t literals = 0;  // a multiple of 4
  uint32_t matches = 0;
  int32_t literalBits = 0;  // -7...0
  std::array<uint16_t, 4> literalState{};
  int32_t lmdBits = 0;  // -7...0
  uint16_t lState = 0;
  uint16_t mState = 0;
  uint16_t dState = 0;
  std::array<uint16_t, kLSymbols> lFreq{};
  std::array<uint16_t, kMSymbols> mFreq{};
  std::array<uint16_t, kDSymbols> dFreq{};
  std::array<uint16_t, kLiteralSymbols> literalFreq{};
  QByteArray literalPayload;
  QByteArray lmdPayload;
};

// The entropy blocks of `input`, in order. Matches may reach into earlier blocks.
std::vector<EntropyBlock> encodeBlocks(QByteArrayView input);
// The header and payload of a block of the second entropy kind.
QByteArray packEntropyV2(const EntropyBlock& block);

}  // namespace lzfse
