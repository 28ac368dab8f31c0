/*
 * Tests the LZFSE codec in three ways: encoded input must decode to the same bytes, blocks built
 * by hand must give known text, and damaged streams must give nothing. A stream is a row of
 * blocks, each opened by a 32-bit magic number and closed as a whole by an end marker, so tests
 * can build one by joining blocks and kEnd. decode also takes a cap on the output size, which it
 * may not exceed even for damaged input. The rows input is shared by the checked-in stream, the
 * repacked blocks and the broken streams.
 */
#include "status/lzfse.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <random>

namespace {

// The stream's numbers are little-endian, whatever the machine running the test uses.
QByteArray u32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray u16(quint16 v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
const QByteArray kEnd = u32(lzfse::kEndMagic);

// The generator's raw values are fixed by the standard for a given seed, so the input is the same
// on each platform. An alphabet of 256 gives bytes with hardly any repeats, one of 3 gives just
// the values 0, 1 and 2.
QByteArray randomBytes(int n, unsigned seed, int alphabet) {
  std::mt19937 rng(seed);
  QByteArray out(n, '\0');
  for (char& c : out) c = char(rng() % unsigned(alphabet));
  return out;
}

// The same input as the checked-in stream was made from.
QByteArray rowsInput() {
  // The checked-in stream decodes to exactly these bytes, so any change here needs a new stream
  // file. Row 300 has 300 % 17 = 11 times "x" and ends in the byte 300 - 256 = 44.
  QByteArray in;
  for (int i = 0; i < 600; ++i) in += QStringLiteral("row %1: ").arg(i).toUtf8() + QByteArray(i % 17, 'x') + char(i & 0xff);
  return in;
}

// A block of the first entropy kind: the same fields, a fixed header with the tables as they are.
QByteArray packEntropyV1(const lzfse::EntropyBlock& b) {
  // The reader finds fields by position, so their order and widths are fixed. Fields take 50 bytes
  // with four literal states, the 360 frequencies of 16 bits take 720, and two bytes of padding
  // bring the header to 772. The payload size comes before its two parts and must be their sum.
  QByteArray h = u32(lzfse::kEntropyV1Magic) + u32(b.rawBytes) +
                 u32(quint32(b.literalPayload.size() + b.lmdPayload.size())) + u32(b.literals) + u32(b.matches) +
                 u32(quint32(b.literalPayload.size())) + u32(quint32(b.lmdPayload.size())) + u32(quint32(b.literalBits));
  for (const quint16 s : b.literalState) h += u16(s);
  // The cast keeps a negative bit count as its two's complement.
  h += u32(quint32(b.lmdBits)) + u16(b.lState) + u16(b.mState) + u16(b.dState);
  // The tables follow in the order L, M, D, literals, with no lengths between them. Swapping two
  // would still give a header of the right size but decode wrongly.
  for (const quint16 f : b.lFreq) h += u16(f);
  for (const quint16 f : b.mFreq) h += u16(f);
  for (const quint16 f : b.dFreq) h += u16(f);
  for (const quint16 f : b.literalFreq) h += u16(f);
  h += QByteArray(2, '\0');  // the header's alignment
  // The payloads go in unchanged, literals first. The two entropy kinds differ in their headers
  // and not in the coded bits.
  return h + b.literalPayload + b.lmdPayload;
}

struct RoundTrip {
  const char* name;
  QByteArray input;
};

class LzfseRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(LzfseRoundTrip, DecodesWhatItEncodes) {
  const QByteArray& input = GetParam().input;
  const QByteArray stream = lzfse::encode(input);
  EXPECT_TRUE(stream.endsWith(kEnd));
  const auto decoded = lzfse::decode(stream, input.size());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, input);
  // The output is capped at the expected size.
  if (!input.isEmpty()) {
    // One byte too little room must fail as a whole instead of giving a shortened result.
    EXPECT_FALSE(lzfse::decode(stream, input.size() - 1));
  }
}

// Each name becomes part of the test's name, so it may hold letters, digits and underscores but no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Inputs, LzfseRoundTrip,
    ::testing::Values(RoundTrip{"empty", {}}, RoundTrip{"oneByte", "a"}, RoundTrip{"noRepeats", randomBytes(5000, 1, 256)},
                      RoundTrip{"fewSymbols", randomBytes(90000, 2, 3)},
                      RoundTrip{"longLiteralRuns", randomBytes(50000, 3, 256) + QByteArray(4000, 'z')},
                      RoundTrip{"zeros4MiB", QByteArray(4 * 1024 * 1024, '\0')}, RoundTrip{"rows", rowsInput()},
                      // More literals and matches than one block holds.
                      RoundTrip{"manyBlocks", [] {
                                  // Each of the 30000 pieces brings three new bytes and a repeated
                                  // "abcd", so literals and matches both pile up quickly.
                                  QByteArray in;
                                  for (int i = 0; i < 30000; ++i) in += randomBytes(3, unsigned(i), 256) + "abcd";
                                  return in;
                                }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LzfseTest, EncodesInSeveralBlocksWhenOneCannotHoldTheMatches) {
  QByteArray in;
  for (int i = 0; i < 30000; ++i) in += randomBytes(3, unsigned(i), 256) + "abcd";
  // Makes sure that this input really crosses a block boundary. If blocks grew to hold it all, the
  // manyBlocks round trip would pass without testing the change of block.
  EXPECT_GT(lzfse::encodeBlocks(in).size(), 1u);
}

TEST(LzfseTest, DecodesTheCheckedInStream) {
  QFile file(QStringLiteral(TILEFOLD_STATUS_FIXTURES "/rows.lzfse"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // If encoder and decoder changed in the same wrong way, the round trips would still pass, but
  // this stream would no longer decode.
  const auto decoded = lzfse::decode(file.readAll(), 1 << 20);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, rowsInput());
}

TEST(LzfseTest, DecodesRawBlocks) {
  // The block of length zero in the middle must be passed over; taking it for the end would lose
  // "de".
  const QByteArray stream = u32(lzfse::kRawMagic) + u32(3) + "abc" + u32(lzfse::kRawMagic) + u32(0) +
                            u32(lzfse::kRawMagic) + u32(2) + "de" + kEnd;
  EXPECT_EQ(lzfse::decode(stream, 100), QByteArray("abcde"));
}

TEST(LzfseTest, DecodesEveryOpcodeKindOfAnLzvnBlock) {
  // Lengths are given wherever a piece holds a zero byte, which would otherwise end the string
  // early.
  const QByteArray payload = QByteArray("\xE5hello", 6)            // five literals
                             + QByteArray("\x00\x05", 2)           // match 3 at distance 5
                             + QByteArray("\x4EX", 2)              // one literal, match 4 at the same distance
                             + QByteArray("\x0E", 1)               // nothing
                             + QByteArray("\xF2", 1)               // match 2 at the same distance
                             + QByteArray("\xE0\x00", 2) + "ABCDEFGHIJKLMNOP"  // sixteen literals
                             + QByteArray("\x17\x0A\x00", 3)       // match 5 at distance 10, sixteen bits
                             + QByteArray("\xA0\x28\x00", 3)       // match 3 at distance 10, medium form
                             + QByteArray("\x06", 1) + QByteArray(7, '\0');  // end
  // Step by step: "hello", then "hel" from five back; "X" and "ohel", again from five back; "Xo"
  // at the same distance; then the sixteen letters. After 31 bytes, distance 10 points at "G" and
  // gives "GHIJK", and from there the last match gives "LMN", 39 bytes in all.
  const QByteArray expected = "hellohelXohelXoABCDEFGHIJKLMNOPGHIJKLMN";
  const QByteArray stream = u32(lzfse::kLzvnMagic) + u32(quint32(expected.size())) +
                            u32(quint32(payload.size())) + payload + kEnd;
  EXPECT_EQ(lzfse::decode(stream, 100), expected);
}

TEST(LzfseTest, DecodesBlocksOfTheFirstEntropyKind) {
  const QByteArray input = rowsInput();
  QByteArray stream;
  // Takes the blocks the encoder made and puts the other header on them, since encode itself
  // writes the second kind.
  for (const auto& block : lzfse::encodeBlocks(input)) stream += packEntropyV1(block);
  stream += kEnd;
  EXPECT_EQ(lzfse::decode(stream, input.size()), input);
}

TEST(LzfseTest, DecodesMixedBlockKinds) {
  const QByteArray input = rowsInput();
  // The four bytes cut off are encode's end marker, so that the stream has a single one, at its
  // end.
  const QByteArray stream = u32(lzfse::kRawMagic) + u32(4) + "head" + lzfse::encode(input).chopped(4) + kEnd;
  EXPECT_EQ(lzfse::decode(stream, 1 << 20), QByteArray("head") + input);
}

// Broken streams: each gives nothing, never more than the cap, and never a crash.
struct Broken {
  const char* name;
  // A function and not the bytes, so a stream is built when its test runs and not when the tests
  // are registered.
  std::function<QByteArray()> make;
};

class LzfseBroken : public ::testing::TestWithParam<Broken> {};

// The cap is well above what the rows need, so a stream made from them is refused for its damage
// and not for its size.
TEST_P(LzfseBroken, GivesNothing) { EXPECT_FALSE(lzfse::decode(GetParam().make(), 1 << 20)); }

QByteArray goodV2() { return lzfse::encode(rowsInput()); }

// The good stream with the 64-bit field at `offset` changed by `change`.
QByteArray withField(qsizetype offset, const std::function<quint64(quint64)>& change) {
  // The header's packed fields start at 8, 16 and 24. The one at 8 has the literal count in its
  // low 20 bits; the one at 24 has the header size in its low 32 bits and the first L state in the
  // ten bits above, so 0x3ff asks for state 1023.
  QByteArray s = goodV2();
  qToLittleEndian(change(qFromLittleEndian<quint64>(s.constData() + offset)), s.data() + offset);
  return s;
}

// Each case breaks one rule and keeps the rest plausible. The header size, for instance, is set
// once to at least 16777215, far past the stream, and once to 8, below the fixed 32 bytes.
INSTANTIATE_TEST_SUITE_P(
    Streams, LzfseBroken,
    ::testing::Values(
        Broken{"empty", [] { return QByteArray(); }}, Broken{"noEndMarker", [] { return goodV2().chopped(4); }},
        Broken{"unknownMagic", [] { return u32(0x33787662) + kEnd; }},
        Broken{"truncatedPayload", [] { return goodV2().left(200); }},
        Broken{"rawLongerThanStream", [] { return u32(lzfse::kRawMagic) + u32(1000) + "abc"; }},
        Broken{"rawBeyondCap", [] { return u32(lzfse::kRawMagic) + u32(0x7fffffff) + kEnd; }},
        Broken{"headerSizeBeyondStream", [] { return withField(24, [](quint64 v) { return v | 0xffffffu; }); }},
        Broken{"headerSizeBelowFixedPart", [] { return withField(24, [](quint64 v) { return (v & ~0xffffffffull) | 8; }); }},
        Broken{"tooManyLiterals", [] { return withField(8, [](quint64 v) { return (v & ~0xfffffull) | 0xfffff; }); }},
        Broken{"rawCountLies", [] {
                 // The count at offset 4 is raised by one, so the block decodes properly but ends
                 // one byte short of what it claims.
                 QByteArray s = goodV2();
                 qToLittleEndian<quint32>(qFromLittleEndian<quint32>(s.constData() + 4) + 1, s.data() + 4);
                 return s;
               }},
        Broken{"stateOutOfRange", [] { return withField(24, [](quint64 v) { return v | (quint64(0x3ff) << 32); }); }},
        Broken{"frequenciesOverfill", [] {
                 // Every one of the 360 frequencies 1047: far more than the states.
                 QByteArray freq;
                 // 360 codes of 14 bits are 630 bytes. With every bit set, each code is the
                 // longest form with its largest value.
                 for (int i = 0; i < 360 * 14 / 8; ++i) freq += char(0xff);
                 // The fixed part of 32 bytes and the 630 of the table make a header of 662 bytes.
                 // The size is right, so the frequencies themselves have to be refused.
                 const quint64 v2 = quint64(32 + freq.size());
                 QByteArray h = u32(lzfse::kEntropyV2Magic) + u32(4);
                 // Zeros for the packed fields at 8 and 16. The third, at 24, follows below and
                 // carries the header size.
                 h += QByteArray(16, '\0');
                 QByteArray f(8, '\0');
                 qToLittleEndian(v2, f.data());
                 return h + f + freq + kEnd;
               }},
        Broken{"distanceBeforeStart", [] {
                 // "ab" stands apart from the escape because a and b are hex digits and would be
                 // read as part of it. Two bytes are out when the match asks for distance 9; the
                 // promised count of 5 fits, so the distance alone is wrong.
                 const QByteArray payload = QByteArray("\xE2", 1) + "ab" + QByteArray("\x00\x09", 2) + QByteArray("\x06", 1);
                 return u32(lzfse::kLzvnMagic) + u32(5) + u32(quint32(payload.size())) + payload + kEnd;
               }},
        Broken{"previousDistanceBeforeAny", [] {
                 // 0xF1 repeats one byte at the previous distance, but no match has set one yet.
                 const QByteArray payload = QByteArray("\xE2", 1) + "ab" + QByteArray("\xF1\x06", 2);
                 return u32(lzfse::kLzvnMagic) + u32(3) + u32(quint32(payload.size())) + payload + kEnd;
               }},
        Broken{"lzvnUndefinedOpcode", [] {
                 // A promised count of zero fits an empty output, so the opcode is the one thing
                 // left to refuse.
                 const QByteArray payload = QByteArray("\x70\x06", 2);
                 return u32(lzfse::kLzvnMagic) + u32(0) + u32(2) + payload + kEnd;
               }},
        Broken{"lzvnWithoutEnd", [] {
                 // The two literals fill the promised count exactly; what is lacking is the end
                 // opcode.
                 const QByteArray payload = QByteArray("\xE2", 1) + "ab";
                 return u32(lzfse::kLzvnMagic) + u32(2) + u32(3) + payload + kEnd;
               }},
        Broken{"lzvnShortOfItsCount", [] {
                 // Here the end opcode is present, but it comes after two bytes where three were
                 // promised.
                 const QByteArray payload = QByteArray("\xE2", 1) + "ab" + QByteArray("\x06", 1);
                 return u32(lzfse::kLzvnMagic) + u32(3) + u32(4) + payload + kEnd;
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LzfseTest, EveryCutOfAStreamGivesNothing) {
  const QByteArray stream = goodV2();
  // Tries every seventh length from zero up, never the whole stream, so cuts fall in the header as
  // well as in the payload.
  for (qsizetype n = 0; n < stream.size(); n += 7) EXPECT_FALSE(lzfse::decode(stream.left(n), 1 << 20)) << n;
}

TEST(LzfseTest, FlippedBitsNeverDecodeBeyondTheCap) {
  const QByteArray input = rowsInput();
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    // A fresh copy each round, so a stream has exactly one changed bit and faults don't add up.
    // The fixed seed repeats the same 300 flips on each run.
    QByteArray s = goodV2();
    s[qsizetype(rng() % unsigned(s.size()))] ^= char(1 << (rng() % 8));
    const auto out = lzfse::decode(s, input.size());
    // A flipped bit may still leave a decodable stream with other content, so a result is allowed;
    // what must hold is its size.
    if (out) {
      EXPECT_LE(out->size(), input.size());
    }
  }
}

}  // namespace
