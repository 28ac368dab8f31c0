// The status decorations' readers: LZFSE streams (the Calendar icon's cache payload, also
// checked to encode and decode back), the Calendar icon's cache file, the App Store agent's
// preflight packages, and the file progress other programs publish.

#include "fuzz_targets.h"
#include "kit/file_progress.h"
#include "kit/property_list.h"
#include "status/app_store_download_probe.h"
#include "status/calendar_icon_cache_file.h"
#include "status/lzfse.h"
#include "targets/target_list.h"

#include <QtEndian>

namespace fuzzing {

namespace {
// 4,194,304 bytes, the limit run_lzfse gives the decoder for an arbitrary input.
constexpr qsizetype kCap = 1 << 22;
// Shared by the seeds' encoding and the run's decoding, so that both name the same token.
const QString kToken = QStringLiteral("v36|2025-1-5|en_US|26|own|Linux|1|1700000000");

// Fixes the byte order whatever the host's: le32(3) gives 03 00 00 00.
QByteArray le32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
}  // namespace

void run_lzfse(const QByteArray& input) {
  // Refusing the input is a fine outcome; only a success larger than the cap is a breach.
  const auto decoded = lzfse::decode(input, kCap);
  mustHold(!decoded || decoded->size() <= kCap, "an LZFSE stream decoded beyond its cap");
  // Whatever the input, its own stream gives it back.
  const QByteArray slice = input.left(1 << 16);
  // The cap is the slice's exact size, so the decoder must accept output that just reaches its
  // limit. A decode that returns nothing compares unequal and fails too.
  mustHold(lzfse::decode(lzfse::encode(slice), slice.size()) == slice, "an encoded stream did not decode back");
}

QList<QByteArray> seeds_lzfse() {
  QByteArray rows;
  for (int i = 0; i < 200; ++i) rows += QStringLiteral("row %1 ").arg(i).toUtf8();
  // The length is given because the bytes contain a zero: without it the array would end after the
  // sixth byte. With the seven zeros added the payload is 19 bytes, the size written in its block
  // below.
  const QByteArray lzvn = QByteArray("\xE5hello\x00\x05\x4EX\xF2\x06", 12) + QByteArray(7, '\0');
  // The last two streams are put together by hand, so that raw and LZVN blocks are in the corpus
  // whichever block kinds the encoder picks.
  return {lzfse::encode(rows), lzfse::encode(QByteArray(5000, '\0')),
          le32(lzfse::kRawMagic) + le32(3) + "abc" + le32(lzfse::kEndMagic),
          le32(lzfse::kLzvnMagic) + le32(16) + le32(quint32(lzvn.size())) + lzvn + le32(lzfse::kEndMagic)};
}

void run_calendar_cache(const QByteArray& input) {
  const auto stage = calendar_icon::decodeCacheFile(input, kToken);
  mustHold(!stage || (stage->bitmap.width() == 1024 && stage->bitmap.height() == 1024),
           "a cache file gave a stage that is not a 1024 canvas");
}

QList<QByteArray> seeds_calendar_cache() {
  calendar_icon::Stage stage{calendar_icon::makeCanvas(), QRectF(0, 0, 1024, 1024)};
  stage.bitmap.fill(QColor(200, 30, 30, 255));
  const auto file = calendar_icon::encodeCacheFile(stage, kToken);
  // If encoding fails, the first seed is just empty. The second has the matching token but a
  // payload of only 16 bytes.
  return {file.value_or(QByteArray()), kToken.toUtf8() + "\n-\n" + lzfse::encode(QByteArray(16, '\0'))};
}

// The result is dropped: nothing is checked beyond the call coping with whatever bytes it gets.
void run_xar(const QByteArray& input) { (void)AppStoreDownloadProbe::preflightIdentifier(input); }

QList<QByteArray> seeds_xar() {
  // A preflight package with its table of contents and a plain Distribution file.
  const QByteArray distribution = R"(<installer-gui-script><pkg-ref id="com.example.Notes"/></installer-gui-script>)";
  // Both %1 places take the same number, as the Distribution file is stored uncompressed. Its
  // offset is 0 because it follows directly after the compressed table of contents.
  const QByteArray toc = QStringLiteral("<xar><toc><file id=\"1\"><data><offset>0</offset><length>%1</length>"
                                        "<size>%1</size></data><name>Distribution</name></file></toc></xar>")
                             .arg(distribution.size())
                             .toUtf8();
  const QByteArray compressed = qCompress(toc).mid(4);  // a zlib stream without Qt's length prefix
  QByteArray header("xar!");
  // The 0x1c is the finished header's size, 28 bytes: 4 of "xar!", these 4, two 8-byte lengths and
  // 4 closing zeros. A field added to the header changes it.
  header += QByteArray("\x00\x1c\x00\x01", 4);
  // The order matters: the compressed length comes first, then the length after inflating, both
  // big-endian.
  for (const quint64 v : {quint64(compressed.size()), quint64(toc.size())}) {
    QByteArray field(8, '\0');
    qToBigEndian(v, field.data());
    header += field;
  }
  header += QByteArray(4, '\0');
  return {header + compressed + distribution};
}

void run_file_progress(const QByteArray& input) {
  const auto root = kit::parsePropertyList(input);
  // A property list may have any type at its root; only a dictionary can hold a progress.
  if (!root || root->metaType().id() != QMetaType::QVariantMap) return;
  const auto state = kit::FileProgressState::fromMap(root->toMap());
  if (!state) return;
  mustHold(!state->filePath || state->filePath->startsWith(u'/'), "a published progress took a relative path");
  // Compares the whole state, so a field that toMap() writes but fromMap() reads differently is
  // caught here.
  mustHold(kit::FileProgressState::fromMap(state->toMap()) == state, "a published progress did not read back");
}

QList<QByteArray> seeds_file_progress() {
  kit::FileProgressState state;
  state.filePath = QStringLiteral("/Applications/Notes.appdownload");
  state.fileOperationKind = kit::kFileOperationDownloading;
  state.kind = kit::kProgressKindFile;
  state.totalUnitCount = 100;
  // 42 of 100 units agrees with the fraction of 0.42 below.
  state.completedUnitCount = 42;
  state.fractionCompleted = 0.42;
  state.pausable = true;
  return {kit::serializePropertyList(state.toMap(), kit::PropertyListFormat::Binary),
          kit::serializePropertyList(state.toMap(), kit::PropertyListFormat::Xml)};
}

}  // namespace fuzzing
