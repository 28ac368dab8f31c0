/*
 * Decodes and encodes LZFSE streams: a chain of blocks, each opened by a four-byte magic, up to an
 * end mark. The decoder dispatches on the magic and appends to one output, so a match can reach
 * back into earlier blocks. Entropy blocks hold two bit streams, one of literals and one of
 * literal-run, match-length and distance triples, written back to front and read from their ends.
 * The encoder finds matches, groups them into blocks, scales symbol counts to table frequencies
 * and packs them under the second header kind. Both directions must lay out the state tables
 * identically, or the streams stop agreeing.
 */
#include "status/lzfse.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lzfse {

namespace {

// A value is its symbol's base plus that many extra bits. Run length 27 is symbol 17: base 20 plus
// 7 in three bits.
constexpr std::array<uint8_t, kLSymbols> kLExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
constexpr std::array<int32_t, kLSymbols> kLBase = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
constexpr std::array<uint8_t, kMSymbols> kMExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
constexpr std::array<int32_t, kMSymbols> kMBase = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24, 56, 312};
// Distance symbols come in groups of four per width, so the ranges widen with distance.
constexpr std::array<uint8_t, kDSymbols> kDExtraBits = {
    0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  4,  4,  4,  4,  5,  5,
    5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10,
    11, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15};
constexpr std::array<int32_t, kDSymbols> kDBase = {
    0,      1,      2,      3,     4,     6,     8,     10,    12,    16,    20,    24,    28,
    36,     44,     52,     60,    76,    92,    108,   124,   156,   188,   220,   252,   316,
    380,    444,    508,    636,   764,   892,   1020,  1276,  1532,  1788,  2044,  2556,  3068,
    3580,   4092,   5116,   6140,  7164,  8188,  10236, 12284, 14332, 16380, 20476, 24572, 28668,
    32764,  40956,  49148,  57340, 65532, 81916, 98300, 114684, 131068, 163836, 196604, 229372};

// The largest values the tables can express: 60 + 255 for a run, 312 + 2047 for a match and 229372
// + 32767 for a distance.
constexpr int32_t kMaxL = 315;
constexpr int32_t kMaxM = 2359;
constexpr int32_t kMaxD = 262139;
// Magic, raw size and three 64-bit words: 4 + 4 + 24 bytes.
constexpr qsizetype kV2FixedHeader = 32;
constexpr qsizetype kV1Header = 772;
constexpr int kFreqCount = kLSymbols + kMSymbols + kDSymbols + kLiteralSymbols;

// Built byte by byte, so neither alignment nor the host's byte order matters.
uint32_t readU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t readU64(const uint8_t* p) { return uint64_t(readU32(p)) | uint64_t(readU32(p + 4)) << 32; }
void appendU32(QByteArray& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
}
void appendU64(QByteArray& out, uint64_t v) {
  appendU32(out, uint32_t(v));
  appendU32(out, uint32_t(v >> 32));
}
uint64_t field(uint64_t v, int offset, int bits) { return (v >> offset) & ((uint64_t(1) << bits) - 1); }

// --- Finite-state entropy tables. A symbol's states are contiguous: symbol i with frequency f
// owns f slots; the slot's entry gives the bits to read and the base of the next state.

struct DecoderEntry {
  // The next state is `delta` plus the `k` bits just read.
  int8_t k = 0;
  uint8_t symbol = 0;
  int16_t delta = 0;
};
// One read of totalBits serves two purposes: the upper part leads to the next state, the lower
// valueBits are added to vbase.
struct ValueDecoderEntry {
  uint8_t totalBits = 0;
  uint8_t valueBits = 0;
  int16_t delta = 0;
  int32_t vbase = 0;
};

// The frequencies fill at most `nstates` slots; unfilled slots stay harmless zero entries.
bool frequenciesFit(const uint16_t* freq, int nsymbols, int nstates) {
  int sum = 0;
  for (int i = 0; i < nsymbols; ++i) {
    sum += freq[i];
    // Stopping at the first excess also keeps the sum from overflowing.
    if (sum > nstates) return false;
  }
  return true;
}

// The frequencies must have passed frequenciesFit(), since the slots are written without a bound
// check. With 64 states and frequency 5, k is 4 and j0 is 3: three slots read 4 bits from bases
// 16, 32 and 48, two read 3 bits from bases 0 and 8. Together they reach the states 0 to 63 once
// each.
template <typename Entry, typename Fill>
void buildSlots(int nstates, int nsymbols, const uint16_t* freq, std::vector<Entry>& table, Fill fill) {
  table.assign(size_t(nstates), Entry{});
  const int nClz = std::countl_zero(uint32_t(nstates));
  size_t slot = 0;
  for (int i = 0; i < nsymbols; ++i) {
    const int f = freq[i];
    if (f == 0) continue;
    // k is the larger of the two bit counts. A symbol owning the whole table gets k = 0 and j0 =
    // f, so the k - 1 branch is not reached.
    const int k = std::countl_zero(uint32_t(f)) - nClz;
    const int j0 = ((2 * nstates) >> k) - f;
    for (int j = 0; j < f; ++j) {
      if (j < j0) {
        fill(table[slot++], i, k, ((f + j) << k) - nstates);
      } else {
        fill(table[slot++], i, k - 1, (j - j0) << (k - 1));
      }
    }
  }
}

// Bits read from the end of a stream towards its start; the last bits written come first.
struct BackwardBits {
  // The low `nbits` bits are unread and those above them are zero; pull() relies on this.
  uint64_t accum = 0;
  int nbits = 0;
  const uint8_t* pos = nullptr;
  const uint8_t* start = nullptr;

  // `bits` is 0 or minus the number of padding bits in the last byte. With padding, 8 bytes are
  // loaded and 57 to 63 bits are valid; without it just 7 are loaded, so nbits stays below 64 and
  // the shifts stay defined. `bufferStart` is the block's start, so a short payload can be loaded
  // together with the header bytes before it.
  bool init(int32_t bits, const uint8_t* end, const uint8_t* bufferStart) {
    start = bufferStart;
    pos = end;
    if (bits) {
      if (pos - start < 8) return false;
      pos -= 8;
      accum = readU64(pos);
      nbits = bits + 64;
    } else {
      if (pos - start < 7) return false;
      pos -= 7;
      accum = 0;
      for (int i = 6; i >= 0; --i) accum = (accum << 8) | pos[i];
      nbits = 56;
    }
    // Padding bits that are not zero make the stream malformed.
    return nbits >= 56 && nbits < 64 && (accum >> nbits) == 0;
  }
  // Tops the accumulator up to 56 to 63 bits in whole bytes: with 40 left, (63 - 40) & -8 is 16,
  // so two bytes come in. It fails when that would pass the start of the block.
  bool flush() {
    const int n = (63 - nbits) & -8;
    if (n == 0) return true;
    if (pos - start < n / 8) return false;
    pos -= n / 8;
    // The n/8 bytes just before the old position, as the low bits.
    uint64_t incoming = 0;
    for (int i = n / 8 - 1; i >= 0; --i) incoming = (incoming << 8) | pos[i];
    accum = (accum << n) | incoming;
    nbits += n;
    return true;
  }
  // Takes the top n bits, which must be there already. The zero case is separate because a shift
  // by 64 is undefined.
  uint64_t pull(int n) {
    nbits -= n;
    const uint64_t result = accum >> nbits;
    accum &= nbits ? (~uint64_t(0) >> (64 - nbits)) : 0;
    return result;
  }
};

// Bits written forward, first bits lowest.
struct ForwardBits {
  // Borrowed: the array must outlive the writer.
  QByteArray& out;
  uint64_t accum = 0;
  int nbits = 0;
  explicit ForwardBits(QByteArray& target) : out(target) {}
  // `bits` must fit in n bits, or it would spill into what is pushed next. Callers flush often
  // enough to stay within 64 bits.
  void push(int n, uint64_t bits) {
    accum |= bits << nbits;
    nbits += n;
  }
  void flush() {
    while (nbits >= 8) {
      out.append(char(accum & 0xff));
      accum >>= 8;
      nbits -= 8;
    }
  }
  // The padding bits of the last byte, as the negative count the header keeps.
  int32_t finish() {
    flush();
    if (nbits > 0) {
      out.append(char(accum & 0xff));
      // Three leftover bits give -5, and BackwardBits::init() then starts with 64 - 5 = 59 valid
      // bits.
      const int32_t pad = -(8 - nbits);
      accum = 0;
      nbits = 0;
      return pad;
    }
    return 0;
  }
};

// States from s0 upwards give off k bits and use delta0; lower ones give off k - 1 bits and use
// delta1.
struct EncoderEntry {
  int16_t s0 = 0;
  int16_t k = 0;
  int16_t delta0 = 0;
  int16_t delta1 = 0;
};

// The inverse of buildSlots(), with symbols laid out in the same order. With 64 states and a first
// symbol of frequency 5: k 4, s0 16, delta0 -1, delta1 3. State 20 writes its low four bits, 4,
// and becomes -1 + 1 = 0; decoder slot 0 has base 16 and returns to 20.
std::vector<EncoderEntry> encoderTable(int nstates, int nsymbols, const uint16_t* freq) {
  std::vector<EncoderEntry> t(static_cast<size_t>(nsymbols));
  const int nClz = std::countl_zero(uint32_t(nstates));
  int offset = 0;
  for (int i = 0; i < nsymbols; ++i) {
    const int f = freq[i];
    if (f == 0) continue;
    const int k = std::countl_zero(uint32_t(f)) - nClz;
    t[size_t(i)].s0 = int16_t((f << k) - nstates);
    t[size_t(i)].k = int16_t(k);
    t[size_t(i)].delta0 = int16_t(offset - f + (nstates >> k));
    // When k is 0, s0 is 0 too, so delta1 is not used and the shift by -1 must be avoided.
    t[size_t(i)].delta1 = k > 0 ? int16_t(offset - f + (nstates >> (k - 1))) : 0;
    offset += f;
  }
  return t;
}

// The symbol needs a nonzero frequency; normalize() ensures that for each symbol that was counted.
void encodeSymbol(uint16_t& state, const EncoderEntry& e, ForwardBits& out) {
  const int s = state;
  const bool hi = s >= e.s0;
  const int nbits = hi ? e.k : e.k - 1;
  const int delta = hi ? e.delta0 : e.delta1;
  out.push(nbits, uint64_t(s) & ((uint64_t(1) << nbits) - 1));
  state = uint16_t(delta + (s >> nbits));
}

// Scales counts to frequencies that fill exactly `nstates` slots, every used symbol at least one.
void normalize(const uint32_t* counts, int nsymbols, int nstates, uint16_t* freq) {
  uint64_t total = 0;
  for (int i = 0; i < nsymbols; ++i) total += counts[i];
  std::fill(freq, freq + nsymbols, uint16_t(0));
  if (total == 0) return;
  int sum = 0;
  int largest = -1;
  for (int i = 0; i < nsymbols; ++i) {
    if (!counts[i]) continue;
    // Division rounds down, while rare symbols are lifted to 1, so the sum can land on either side
    // of nstates.
    freq[i] = uint16_t(std::max<uint64_t>(1, uint64_t(counts[i]) * uint64_t(nstates) / total));
    sum += freq[i];
    if (largest < 0 || counts[i] > counts[largest]) largest = i;
  }
  // Takes the excess from the largest frequency above 1, leaving at least 1. This needs no more
  // used symbols than states, otherwise there would be nothing to cut.
  while (sum > nstates) {
    int pick = -1;
    for (int i = 0; i < nsymbols; ++i) {
      if (freq[i] > 1 && (pick < 0 || freq[i] > freq[pick])) pick = i;
    }
    const int cut = std::min(sum - nstates, freq[pick] - 1);
    freq[pick] = uint16_t(freq[pick] - cut);
    sum -= cut;
  }
  // The shortfall goes to the most frequent symbol. Three equal counts over 64 states get 21 each,
  // and the first ends with 22.
  freq[largest] = uint16_t(freq[largest] + (nstates - sum));
}

// The limits repeat the entries of kLBase, and those of mSymbol() repeat kMBase; they must change
// together.
int lSymbol(int32_t v) { return v < 16 ? v : v < 20 ? 16 : v < 28 ? 17 : v < 60 ? 18 : 19; }
int mSymbol(int32_t v) { return v < 16 ? v : v < 24 ? 16 : v < 56 ? 17 : v < 312 ? 18 : 19; }
// The last base not above v: distance 5 lies between bases 4 and 6, so it is symbol 4 with extra
// bit 1.
int dSymbol(int32_t v) { return int(std::upper_bound(kDBase.begin(), kDBase.end(), v) - kDBase.begin()) - 1; }

// --- The frequency tables of the second header kind: a prefix code per value, bits low first.

int decodeFreqValue(uint32_t bits, int& nbits) {
  // Indexed by the next five bits. Codes shorter than that fill several entries, because the
  // higher bits already belong to the following value.
  static constexpr int8_t kNbits[32] = {2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14,
                                        2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14};
  static constexpr int8_t kValue[32] = {0, 2, 1, 4, 0, 3, 1, -1, 0, 2, 1, 5, 0, 3, 1, -1,
                                        0, 2, 1, 6, 0, 3, 1, -1, 0, 2, 1, 7, 0, 3, 1, -1};
  const uint32_t b = bits & 31;
  nbits = kNbits[b];
  // Lengths 8 and 14 mark codes that carry the value itself after a four-bit prefix: from 8 to 23
  // in four bits, and from 24 to 1047 in ten.
  if (nbits == 8) return 8 + int((bits >> 4) & 0xf);
  if (nbits == 14) return 24 + int((bits >> 4) & 0x3ff);
  return kValue[b];
}

// The inverse of decodeFreqValue(). Value 9 becomes 7 + (1 << 4) = 23 in eight bits, which decodes
// as 8 + 1.
uint32_t encodeFreqValue(int value, int& nbits) {
  // Length and code for the values 0 to 7.
  static constexpr int kCodes[8][2] = {{2, 0}, {2, 2}, {3, 1}, {3, 5}, {5, 3}, {5, 11}, {5, 19}, {5, 27}};
  if (value < 8) {
    nbits = kCodes[value][0];
    return uint32_t(kCodes[value][1]);
  }
  if (value < 24) {
    nbits = 8;
    return uint32_t(7 + ((value - 8) << 4));
  }
  nbits = 14;
  return uint32_t(((value - 24) << 4) + 15);
}

// --- Decoding.

class Decoder {
 public:
  // Decodes into `buffer`, which holds at most `cap` bytes.
  Decoder(QByteArrayView in, uint8_t* buffer, qsizetype cap)
      : src_(reinterpret_cast<const uint8_t*>(in.data())), size_(in.size()), cap_(cap), dst_(buffer) {}
  // Decodes into `grown`, enlarged block by block up to `cap` bytes.
  Decoder(QByteArrayView in, QByteArray& grown, qsizetype cap)
      : src_(reinterpret_cast<const uint8_t*>(in.data())), size_(in.size()), cap_(cap), grown_(&grown) {}

  // The number of bytes decoded, or none for a malformed stream.
  std::optional<qsizetype> run() {
    // Each block reader checks its own sizes and moves `pos` past the block on success, so the
    // next magic is read there. Output and last distance carry over between blocks.
    qsizetype pos = 0;
    while (true) {
      if (size_ - pos < 4) return std::nullopt;
      const uint32_t magic = readU32(src_ + pos);
      bool ok = false;
      switch (magic) {
        case kEndMagic:
          // Growth may have overshot, so the array is trimmed to what was written. Bytes after the
          // end mark are not read.
          if (grown_) grown_->resize(n_);
          return n_;
        case kRawMagic:
          ok = raw(pos);
          break;
        case kLzvnMagic:
          ok = lzvn(pos);
          break;
        case kEntropyV1Magic:
          ok = entropyV1(pos);
          break;
        case kEntropyV2Magic:
          ok = entropyV2(pos);
          break;
        default:
          return std::nullopt;
      }
      if (!ok) return std::nullopt;
    }
  }

 private:
  // Compared in 64 bits, so a large 32-bit size from the stream cannot wrap around.
  bool room(uint64_t n) const { return uint64_t(n_) + n <= uint64_t(cap_); }

  // Room for a block's output at once, within the cap already checked.
  void reserveFor(uint32_t rawBytes) {
    if (!grown_) return;
    const qsizetype needed = n_ + qsizetype(rawBytes);
    // At least doubling keeps the total copying low over many blocks, and the cap still bounds the
    // allocation.
    if (needed > grown_->size()) grown_->resize(std::min(cap_, std::max(needed, 2 * grown_->size())));
    // Resizing can move the storage, so the pointer is fetched again for each block.
    dst_ = reinterpret_cast<uint8_t*>(grown_->data());
  }

  void append(const uint8_t* from, qsizetype n) {
    if (n == 0) return;  // an empty block may come with no memory behind it at all
    std::memcpy(dst_ + n_, from, size_t(n));
    n_ += n;
  }

  bool raw(qsizetype& pos) {
    if (size_ - pos < 8) return false;
    const uint32_t n = readU32(src_ + pos + 4);
    // The declared length is held against the remaining input and the output cap before memory is
    // reserved for it.
    if (uint64_t(size_ - pos - 8) < n || !room(n)) return false;
    reserveFor(n);
    append(src_ + pos + 8, n);
    pos += 8 + qsizetype(n);
    return true;
  }

  // Copies m bytes from d bytes back. A distance of zero, or one reaching before the start of the
  // output, is refused.
  bool copyMatch(uint64_t m, uint64_t d) {
    if (d == 0 || d > uint64_t(n_) || !room(m)) return false;
    uint8_t* dst = dst_ + n_;
    const uint8_t* from = dst - d;
    n_ += qsizetype(m);
    // Distance 1 repeats a single byte.
    if (d == 1) {
      std::memset(dst, *from, m);
    } else if (d >= m) {
      std::memcpy(dst, from, m);
    } else {
      // The source overlaps what is being written: one period first, then what is written so
      // far (whole periods) again, doubling.
      std::memcpy(dst, from, d);
      // With d = 3 and m = 10 the copies are 3, 3 and 4 bytes. No copy is longer than what is
      // already written, so memcpy gets no overlapping ranges.
      for (uint64_t done = d; done < m;) {
        const uint64_t n = std::min(done, m - done);
        std::memcpy(dst + done, dst, n);
        done += n;
      }
    }
    return true;
  }

  // Reads opcodes that mix literals and matches, checking input and output bounds for each. The
  // end opcode must arrive exactly when the declared raw size has been produced.
  bool lzvn(qsizetype& pos) {
    if (size_ - pos < 12) return false;
    const uint32_t rawBytes = readU32(src_ + pos + 4);
    const uint32_t payload = readU32(src_ + pos + 8);
    if (uint64_t(size_ - pos - 12) < payload || !room(rawBytes)) return false;
    reserveFor(rawBytes);
    const uint8_t* p = src_ + pos + 12;
    const uint8_t* end = p + payload;
    const qsizetype target = n_ + qsizetype(rawBytes);
    // Distance belongs to this block alone; a match before one has been given finds 0 and is
    // refused by copyMatch().
    uint64_t d = 0;
    const auto literals = [&](uint64_t l) {
      if (uint64_t(end - p) < l || n_ + qsizetype(l) > target) return false;
      append(p, qsizetype(l));
      p += l;
      return true;
    };
    const auto match = [&](uint64_t m) { return n_ + qsizetype(m) <= target && copyMatch(m, d); };
    while (true) {
      if (p >= end) return false;
      const uint8_t op = *p;
      const auto need = [&](int n) { return end - p >= n; };
      // The order of the tests matters: these three opcodes have the bit pattern of a "previous
      // distance" match without literals, so they must be caught before the general branch at the
      // bottom.
      if (op == 0x06) break;                                   // end of stream
      if (op == 0x0e || op == 0x16) { ++p; continue; }          // nop
      if ((op >= 0x70 && op <= 0x7f) || (op >= 0xd0 && op <= 0xdf)) return false;
      if (op == 0xe0) {
        if (!need(2)) return false;
        // The long form covers 16 to 271 literals; the short form below holds 1 to 15 in the
        // opcode itself.
        const uint64_t l = uint64_t(p[1]) + 16;
        p += 2;
        if (!literals(l)) return false;
        continue;
      }
      if (op > 0xe0 && op < 0xf0) {
        ++p;
        if (!literals(op & 0xf)) return false;
        continue;
      }
      if (op == 0xf0) {
        if (!need(2)) return false;
        // Long and short match opcodes carry no distance and reuse d.
        const uint64_t m = uint64_t(p[1]) + 16;
        p += 2;
        if (!match(m)) return false;
        continue;
      }
      if (op > 0xf0) {
        ++p;
        if (!match(op & 0xf)) return false;
        continue;
      }
      if (op >= 0xa0 && op <= 0xbf) {  // medium distance
        if (!need(3)) return false;
        // Bytes a9 06 01 give one literal, a match of ((1 << 2) | 2) + 3 = 9 and a distance of (1
        // << 6) | 1 = 65. The literals follow the three opcode bytes.
        const uint64_t l = (op >> 3) & 3;
        const uint64_t m = (((op & 7u) << 2) | (p[1] & 3u)) + 3;
        d = (uint64_t(p[2]) << 6) | (p[1] >> 2);
        p += 3;
        if (!literals(l) || !match(m)) return false;
        continue;
      }
      // The remaining opcodes hold 0 to 3 literals and a match of 3 to 10; the low three bits
      // choose how the distance is given.
      const uint64_t l = op >> 6;
      const uint64_t m = ((op >> 3) & 7) + 3;
      if ((op & 7) == 6) {  // previous distance
        if (l == 0) return false;
        ++p;
      } else if ((op & 7) == 7) {  // large distance
        if (!need(3)) return false;
        d = uint64_t(p[1]) | uint64_t(p[2]) << 8;
        p += 3;
      } else {  // small distance
        if (!need(2)) return false;
        // The values 6 and 7 are taken above, so the high part is at most 5 and the distance at
        // most 1535.
        d = (uint64_t(op & 7) << 8) | p[1];
        p += 2;
      }
      if (!literals(l) || !match(m)) return false;
    }
    if (n_ != target) return false;
    // Advances by the declared payload, not by where the end opcode stood.
    pos += 12 + qsizetype(payload);
    return true;
  }

  // The first header kind has plain fixed-width fields and two-byte frequencies. The fields are
  // copied into the common block form, whose ranges entropyBody() checks.
  bool entropyV1(qsizetype& pos) {
    if (size_ - pos < kV1Header) return false;
    const uint8_t* h = src_ + pos;
    EntropyBlock b;
    b.rawBytes = readU32(h + 4);
    const uint32_t payload = readU32(h + 8);
    b.literals = readU32(h + 12);
    b.matches = readU32(h + 16);
    const uint32_t literalPayload = readU32(h + 20);
    const uint32_t lmdPayload = readU32(h + 24);
    b.literalBits = int32_t(readU32(h + 28));
    for (int i = 0; i < 4; ++i) b.literalState[size_t(i)] = readU16(h + 32 + 2 * i);
    b.lmdBits = int32_t(readU32(h + 40));
    b.lState = readU16(h + 44);
    b.mState = readU16(h + 46);
    b.dState = readU16(h + 48);
    const uint8_t* f = h + 50;
    for (auto& v : b.lFreq) v = readU16(f), f += 2;
    for (auto& v : b.mFreq) v = readU16(f), f += 2;
    for (auto& v : b.dFreq) v = readU16(f), f += 2;
    for (auto& v : b.literalFreq) v = readU16(f), f += 2;
    // The total must equal its two parts, since the parts alone locate the streams.
    if (uint64_t(payload) != uint64_t(literalPayload) + lmdPayload) return false;
    return entropyBody(pos, kV1Header, b, literalPayload, lmdPayload);
  }

  // The second header kind packs the same fields into three 64-bit words and the frequencies into
  // a variable-length code. Just the header size and that code are checked here.
  bool entropyV2(qsizetype& pos) {
    if (size_ - pos < kV2FixedHeader) return false;
    const uint8_t* h = src_ + pos;
    EntropyBlock b;
    b.rawBytes = readU32(h + 4);
    const uint64_t v0 = readU64(h + 8), v1 = readU64(h + 16), v2 = readU64(h + 24);
    b.literals = uint32_t(field(v0, 0, 20));
    const uint32_t literalPayload = uint32_t(field(v0, 20, 20));
    b.matches = uint32_t(field(v0, 40, 20));
    // Stored with 7 added, so 0 to 7 in three bits stands for -7 to 0.
    b.literalBits = int32_t(field(v0, 60, 3)) - 7;
    for (int i = 0; i < 4; ++i) b.literalState[size_t(i)] = uint16_t(field(v1, 10 * i, 10));
    const uint32_t lmdPayload = uint32_t(field(v1, 40, 20));
    b.lmdBits = int32_t(field(v1, 60, 3)) - 7;
    const uint64_t headerSize = field(v2, 0, 32);
    b.lState = uint16_t(field(v2, 32, 10));
    b.mState = uint16_t(field(v2, 42, 10));
    b.dState = uint16_t(field(v2, 52, 10));
    if (headerSize < uint64_t(kV2FixedHeader) || headerSize > uint64_t(size_ - pos)) return false;
    std::array<uint16_t, kFreqCount> freq{};
    // A header of exactly 32 bytes has no frequency table, and the frequencies stay zero.
    if (headerSize > uint64_t(kV2FixedHeader)) {
      const uint8_t* p = h + kV2FixedHeader;
      const uint8_t* end = h + headerSize;
      uint32_t accum = 0;
      int accumBits = 0;
      for (auto& v : freq) {
        // Refilled to at least 25 bits while input lasts, enough for the longest code of 14. A
        // code that needs more than is left fails below.
        while (p < end && accumBits + 8 <= 32) {
          accum |= uint32_t(*p++) << accumBits;
          accumBits += 8;
        }
        int n = 0;
        v = uint16_t(decodeFreqValue(accum, n));
        if (n > accumBits) return false;
        accum >>= n;
        accumBits -= n;
      }
      // The codes must use up the table: fewer than 8 padding bits may remain, and no whole byte.
      if (accumBits >= 8 || p != end) return false;
    }
    // The order of the four groups is fixed by the format and matches the one in packEntropyV2().
    std::copy_n(freq.begin(), kLSymbols, b.lFreq.begin());
    std::copy_n(freq.begin() + kLSymbols, kMSymbols, b.mFreq.begin());
    std::copy_n(freq.begin() + kLSymbols + kMSymbols, kDSymbols, b.dFreq.begin());
    std::copy_n(freq.begin() + kLSymbols + kMSymbols + kDSymbols, kLiteralSymbols, b.literalFreq.begin());
    return entropyBody(pos, qsizetype(headerSize), b, literalPayload, lmdPayload);
  }

  // Checks the header, decodes the literals into a side buffer, then replays the triples against
  // it. The checks come first because table building and state lookups index without further
  // tests.
  bool entropyBody(qsizetype& pos, qsizetype headerSize, const EntropyBlock& b, uint32_t literalPayload,
                   uint32_t lmdPayload) {
    // Summed in 64 bits, so sizes from the header cannot wrap.
    const uint64_t blockEnd = uint64_t(pos) + uint64_t(headerSize) + literalPayload + lmdPayload;
    if (blockEnd > uint64_t(size_)) return false;
    // Literals are decoded four at a time, so their count must be a multiple of 4.
    if (b.literals > kLiteralsPerBlock || b.matches > kMatchesPerBlock || (b.literals & 3)) return false;
    if (b.literalBits < -7 || b.literalBits > 0 || b.lmdBits < -7 || b.lmdBits > 0) return false;
    if (b.lState >= kLStates || b.mState >= kMStates || b.dState >= kDStates) return false;
    for (const uint16_t s : b.literalState) {
      if (s >= kLiteralStates) return false;
    }
    if (!frequenciesFit(b.lFreq.data(), kLSymbols, kLStates) || !frequenciesFit(b.mFreq.data(), kMSymbols, kMStates) ||
        !frequenciesFit(b.dFreq.data(), kDSymbols, kDStates) ||
        !frequenciesFit(b.literalFreq.data(), kLiteralSymbols, kLiteralStates)) {
      return false;
    }
    if (!room(b.rawBytes)) return false;
    reserveFor(b.rawBytes);
    const uint8_t* blockStart = src_ + pos;
    const uint8_t* literalEnd = blockStart + headerSize + literalPayload;
    const uint8_t* lmdEnd = literalEnd + lmdPayload;

    // Literals, four interleaved states.
    std::vector<DecoderEntry> literalTable;
    buildSlots(kLiteralStates, kLiteralSymbols, b.literalFreq.data(), literalTable,
               [](DecoderEntry& e, int symbol, int k, int delta) {
                 e.symbol = uint8_t(symbol);
                 e.k = int8_t(k);
                 e.delta = int16_t(delta);
               });
    std::vector<uint8_t> literals(b.literals);
    if (b.literals) {
      BackwardBits in;
      // The lower limit is the block's start and not the payload's, so the first wide load may
      // take in header bytes when the payload is short.
      if (!in.init(b.literalBits, literalEnd, blockStart)) return false;
      std::array<uint16_t, 4> state = b.literalState;
      for (uint32_t i = 0; i < b.literals; i += 4) {
        // One refill serves four symbols, one from each state.
        if (!in.flush()) return false;
        for (int j = 0; j < 4; ++j) {
          const DecoderEntry& e = literalTable[state[size_t(j)]];
          literals[i + uint32_t(j)] = e.symbol;
          state[size_t(j)] = uint16_t(e.delta + int(in.pull(e.k)));
        }
      }
    }

    // Literal runs, match lengths and distances.
    const auto valueTable = [](int nstates, int nsymbols, const uint16_t* freq, const uint8_t* extra,
                               const int32_t* base) {
      std::vector<ValueDecoderEntry> t;
      // The extra bits are folded into the table entry, so symbol, state bits and extra bits take
      // a single read.
      buildSlots(nstates, nsymbols, freq, t, [extra, base](ValueDecoderEntry& e, int symbol, int k, int delta) {
        e.valueBits = extra[symbol];
        e.vbase = base[symbol];
        e.totalBits = uint8_t(k + extra[symbol]);
        e.delta = int16_t(delta);
      });
      return t;
    };
    const auto lTable = valueTable(kLStates, kLSymbols, b.lFreq.data(), kLExtraBits.data(), kLBase.data());
    const auto mTable = valueTable(kMStates, kMSymbols, b.mFreq.data(), kMExtraBits.data(), kMBase.data());
    const auto dTable = valueTable(kDStates, kDSymbols, b.dFreq.data(), kDExtraBits.data(), kDBase.data());
    const auto decodeValue = [](uint16_t& state, const std::vector<ValueDecoderEntry>& t, BackwardBits& in) {
      const ValueDecoderEntry& e = t[state];
      const uint64_t bits = in.pull(e.totalBits);
      // The encoder writes the extra bits before the state bits, so reading backwards puts the
      // state part on top.
      state = uint16_t(e.delta + int(bits >> e.valueBits));
      return e.vbase + int32_t(bits & ((uint64_t(1) << e.valueBits) - 1));
    };

    const qsizetype target = n_ + qsizetype(b.rawBytes);
    uint32_t literalPos = 0;
    if (b.matches) {
      BackwardBits in;
      if (!in.init(b.lmdBits, lmdEnd, blockStart)) return false;
      uint16_t l = b.lState, m = b.mState, d = b.dState;
      for (uint32_t i = 0; i < b.matches; ++i) {
        // One refill must cover a whole triple. The extra bits alone can take 8 + 11 + 15 = 34 of
        // the 56 bits available at least.
        if (!in.flush()) return false;
        const int32_t L = decodeValue(l, lTable, in);
        const int32_t M = decodeValue(m, mTable, in);
        const int32_t newD = decodeValue(d, dTable, in);
        // Zero means "same distance as before", which may come from an earlier entropy block.
        if (newD) distance_ = newD;
        // Both the literals left and the declared raw size bound the entry before something is
        // copied.
        if (uint64_t(L) > uint64_t(b.literals - literalPos) || n_ + L + M > target) return false;
        append(literals.data() + literalPos, L);
        literalPos += uint32_t(L);
        // Before a first distance the member is -1; passing 0 makes copyMatch() refuse. Entries
        // without a match skip the copy.
        if (M && !copyMatch(uint64_t(M), distance_ > 0 ? uint64_t(distance_) : 0)) return false;
      }
    }
    // The output must be exact, but leftover literals are accepted, because the encoder pads them
    // to a multiple of 4.
    if (n_ != target) return false;
    pos = qsizetype(blockEnd);
    return true;
  }

  const uint8_t* src_;
  qsizetype size_;
  qsizetype cap_;
  QByteArray* grown_ = nullptr;
  uint8_t* dst_ = nullptr;
  qsizetype n_ = 0;  // bytes written
  int32_t distance_ = -1;  // the last distance of the entropy blocks, for a distance of 0
};

// --- Encoding.

struct Lmd {
  // Copy l literals, then m bytes from d back. An entry with literals alone has m and d at 0.
  int32_t l, m, d;
};

// Greedy matching over a hash of four bytes, one candidate per hash.
class Matcher {
 public:
  explicit Matcher(QByteArrayView in) : p_(reinterpret_cast<const uint8_t*>(in.data())), n_(in.size()) {}

  // Calls the sink with literal start, literal count, match length and distance, in input order
  // and without gaps, so the calls together cover the input.
  template <typename Sink>
  void run(Sink sink) {
    // Holds the latest position for each hash; -1 means empty.
    std::vector<int32_t> table(size_t(1) << kHashBits, -1);
    qsizetype i = 0, anchor = 0;
    while (i + 4 <= n_) {
      const uint32_t h = hash(i);
      const int32_t cand = table[h];
      table[h] = int32_t(i);
      // Different bytes can share a hash, so the four bytes are compared. Candidates beyond the
      // largest expressible distance are passed over.
      if (cand >= 0 && i - cand <= kMaxD && std::memcmp(p_ + cand, p_ + i, 4) == 0) {
        // The match may run past i into itself: eight equal bytes give one literal and then length
        // 7 at distance 1, which copyMatch() repeats.
        qsizetype len = 4;
        while (i + len < n_ && p_[cand + len] == p_[i + len]) ++len;
        sink(anchor, i - anchor, len, int32_t(i - cand));
        // Keep a few positions of the match in the table for later matches.
        const qsizetype end = i + len;
        // Only the last three positions are entered, which keeps long matches cheap.
        for (qsizetype j = std::max(i + 1, end - 3); j + 4 <= n_ && j < end; ++j) table[hash(j)] = int32_t(j);
        i = end;
        anchor = i;
      } else {
        ++i;
      }
    }
    // The tail goes out as literals with length and distance 0.
    if (anchor < n_) sink(anchor, n_ - anchor, 0, 0);
  }

 private:
  static constexpr int kHashBits = 16;
  uint32_t hash(qsizetype i) const {
    uint32_t v;
    std::memcpy(&v, p_ + i, 4);
    // Wraps in 32 bits by design and keeps the top 16. The host's byte order affects which
    // candidates turn up, not whether a match is right.
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  const uint8_t* p_;
  qsizetype n_;
};

// Counts the symbols, scales the counts to table frequencies, then encodes both streams from last
// item to first, so that the decoder, reading from the end, gets them in forward order.
EntropyBlock makeBlock(const std::vector<uint8_t>& literalBytes, const std::vector<Lmd>& lmds, uint32_t rawBytes) {
  EntropyBlock b;
  b.rawBytes = rawBytes;
  // A copy, so the zero padding up to a multiple of 4 stays out of the caller's bytes. The padding
  // is counted too, since it is encoded like the rest.
  std::vector<uint8_t> lits = literalBytes;
  while (lits.size() & 3) lits.push_back(0);
  b.literals = uint32_t(lits.size());
  b.matches = uint32_t(lmds.size());

  std::array<uint32_t, kLiteralSymbols> litCount{};
  for (const uint8_t c : lits) ++litCount[c];
  std::array<uint32_t, kLSymbols> lCount{};
  std::array<uint32_t, kMSymbols> mCount{};
  std::array<uint32_t, kDSymbols> dCount{};
  for (const Lmd& x : lmds) {
    ++lCount[size_t(lSymbol(x.l))];
    ++mCount[size_t(mSymbol(x.m))];
    ++dCount[size_t(dSymbol(x.d))];
  }
  normalize(litCount.data(), kLiteralSymbols, kLiteralStates, b.literalFreq.data());
  normalize(lCount.data(), kLSymbols, kLStates, b.lFreq.data());
  normalize(mCount.data(), kMSymbols, kMStates, b.mFreq.data());
  normalize(dCount.data(), kDSymbols, kDStates, b.dFreq.data());

  {
    const auto table = encoderTable(kLiteralStates, kLiteralSymbols, b.literalFreq.data());
    ForwardBits out(b.literalPayload);
    std::array<uint16_t, 4> state{};
    for (size_t i = lits.size(); i > 0; i -= 4) {
      // The state index also runs backwards, mirroring the decoder's 0 to 3.
      for (int j = 3; j >= 0; --j) encodeSymbol(state[size_t(j)], table[lits[i - 4 + size_t(j)]], out);
      out.flush();
    }
    b.literalBits = out.finish();
    // The states left after encoding are where decoding starts, so they go into the header.
    b.literalState = state;
  }
  {
    const auto lt = encoderTable(kLStates, kLSymbols, b.lFreq.data());
    const auto mt = encoderTable(kMStates, kMSymbols, b.mFreq.data());
    const auto dt = encoderTable(kDStates, kDSymbols, b.dFreq.data());
    ForwardBits out(b.lmdPayload);
    uint16_t l = 0, m = 0, d = 0;
    for (size_t i = lmds.size(); i > 0; --i) {
      const Lmd& x = lmds[i - 1];
      const int ds = dSymbol(x.d), ms = mSymbol(x.m), ls = lSymbol(x.l);
      // Reverse of the reading order: distance, match, run, and within each the extra bits before
      // the symbol. Another order would break decodeValue().
      out.push(kDExtraBits[size_t(ds)], uint64_t(x.d - kDBase[size_t(ds)]));
      encodeSymbol(d, dt[size_t(ds)], out);
      out.push(kMExtraBits[size_t(ms)], uint64_t(x.m - kMBase[size_t(ms)]));
      encodeSymbol(m, mt[size_t(ms)], out);
      out.push(kLExtraBits[size_t(ls)], uint64_t(x.l - kLBase[size_t(ls)]));
      encodeSymbol(l, lt[size_t(ls)], out);
      out.flush();
    }
    b.lmdBits = out.finish();
    b.lState = l;
    b.mState = m;
    b.dState = d;
  }
  return b;
}

}  // namespace

// A negative limit counts as 0, which admits nothing but an empty result. On failure the partial
// output is discarded.
std::optional<QByteArray> decode(QByteArrayView stream, qsizetype maxOutput) {
  QByteArray out;
  if (!Decoder(stream, out, std::max<qsizetype>(0, maxOutput)).run()) return std::nullopt;
  return out;
}

// On failure the buffer may already hold some decoded bytes.
std::optional<qsizetype> decodeInto(QByteArrayView stream, char* buffer, qsizetype capacity) {
  return Decoder(stream, reinterpret_cast<uint8_t*>(buffer), std::max<qsizetype>(0, capacity)).run();
}

// Turns the matcher's runs into triples within the table limits and closes a block before its
// literals or matches exceed the block limits. The literals of a triple are appended before it is
// pushed, so a block closes with exactly the literals its triples use.
std::vector<EntropyBlock> encodeBlocks(QByteArrayView input) {
  std::vector<EntropyBlock> blocks;
  std::vector<uint8_t> literals;
  std::vector<Lmd> lmds;
  uint32_t raw = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(input.data());
  const auto closeBlock = [&] {
    // Without raw bytes there is nothing to store, so empty input and the final call after a fresh
    // close add no block.
    if (!raw) return;
    blocks.push_back(makeBlock(literals, lmds, raw));
    literals.clear();
    lmds.clear();
    raw = 0;
  };
  const auto push = [&](int32_t l, int32_t m, int32_t d) {
    lmds.push_back({l, m, d});
    raw += uint32_t(l + m);
    // Leaves room for one more full run of 315 literals plus padding, so the next entry cannot
    // overfill the block.
    if (lmds.size() >= kMatchesPerBlock || literals.size() + kMaxL + 4 > kLiteralsPerBlock ||
        raw > (1u << 30)) {
      closeBlock();
    }
  };
  // Literals taken since the last entry; they ride with the next one.
  int32_t pending = 0;
  Matcher(input).run([&](qsizetype from, qsizetype count, qsizetype matchLength, int32_t distance) {
    while (count > 0) {
      // A run of 700 literals becomes two entries of 315 without a match, and the remaining 70
      // wait for the next one.
      if (pending == kMaxL) {
        push(pending, 0, 0);
        pending = 0;
      }
      const int32_t take = int32_t(std::min<qsizetype>(count, kMaxL - pending));
      literals.insert(literals.end(), p + from, p + from + take);
      pending += take;
      from += take;
      count -= take;
    }
    // A match of 5000 is split into 2359, 2359 and 282 at the same distance. The first piece takes
    // the pending literals, the later ones have none.
    for (qsizetype m = matchLength; m > 0;) {
      const int32_t take = int32_t(std::min<qsizetype>(m, kMaxM));
      push(pending, take, distance);
      pending = 0;
      m -= take;
    }
  });
  if (pending) push(pending, 0, 0);
  closeBlock();
  return blocks;
}

// The frequency code is written first because the header records its size.
QByteArray packEntropyV2(const EntropyBlock& b) {
  QByteArray freqBits;
  {
    ForwardBits out(freqBits);
    const auto put = [&out](uint16_t v) {
      int n = 0;
      const uint32_t code = encodeFreqValue(v, n);
      out.push(n, code);
      out.flush();
    };
    for (const uint16_t v : b.lFreq) put(v);
    for (const uint16_t v : b.mFreq) put(v);
    for (const uint16_t v : b.dFreq) put(v);
    for (const uint16_t v : b.literalFreq) put(v);
    // Pads the last byte; the decoder accepts just this remainder of under 8 bits.
    out.finish();
  }
  const uint64_t headerSize = uint64_t(kV2FixedHeader) + uint64_t(freqBits.size());
  // Fields are joined without masking, so they must fit their widths: 20 bits for counts and
  // payload sizes, 10 for states. Adding 7 makes the padding count non-negative.
  const uint64_t v0 = uint64_t(b.literals) | uint64_t(b.literalPayload.size()) << 20 | uint64_t(b.matches) << 40 |
                      uint64_t(b.literalBits + 7) << 60;
  const uint64_t v1 = uint64_t(b.literalState[0]) | uint64_t(b.literalState[1]) << 10 |
                      uint64_t(b.literalState[2]) << 20 | uint64_t(b.literalState[3]) << 30 |
                      uint64_t(b.lmdPayload.size()) << 40 | uint64_t(b.lmdBits + 7) << 60;
  const uint64_t v2 = headerSize | uint64_t(b.lState) << 32 | uint64_t(b.mState) << 42 | uint64_t(b.dState) << 52;
  QByteArray out;
  out.reserve(qsizetype(headerSize) + b.literalPayload.size() + b.lmdPayload.size());
  appendU32(out, kEntropyV2Magic);
  appendU32(out, b.rawBytes);
  appendU64(out, v0);
  appendU64(out, v1);
  appendU64(out, v2);
  out += freqBits;
  out += b.literalPayload;
  out += b.lmdPayload;
  return out;
}

// Empty input yields the four-byte end mark alone.
QByteArray encode(QByteArrayView input) {
  QByteArray out;
  for (const EntropyBlock& block : encodeBlocks(input)) out += packEntropyV2(block);
  appendU32(out, kEndMagic);
  return out;
}

}  // namespace lzfse
