/*
 * Checks how downloads in progress are found on disk and how a package identifier is read from the
 * preflight archive beside them. The archives are built in memory, sound or with one chosen fault,
 * and go either straight to the parser or into scratch folders that a probe scans. A probe keeps
 * state between scans, such as totals once seen and preflight files already read, so several tests
 * scan repeatedly with the same object. The last test moves the scanning to a dispatch queue.
 */
#include "status/app_store_download_probe.h"

#include "kit/dispatch_queue.h"
#include "kit/test_backend.h"
#include "preallocated_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Allocates the worst case given by compressBound, then cuts the result to the length compress2
// writes back into size.
QByteArray zlibCompress(const QByteArray& data) {
  uLongf size = compressBound(uLong(data.size()));
  QByteArray out(qsizetype(size), '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
            uLong(data.size()), 9);
  out.truncate(qsizetype(size));
  return out;
}

// XAR headers store their numbers in big-endian order, whatever the machine uses.
QByteArray be16(quint16 v) {
  QByteArray b(2, '\0');
  qToBigEndian(v, b.data());
  return b;
}
QByteArray be64(quint64 v) {
  QByteArray b(8, '\0');
  qToBigEndian(v, b.data());
  return b;
}

// A preflight package: a header, the compressed table of contents, and a heap holding one file
// before the Distribution file.
struct Xar {
  QByteArray distribution = R"(<installer-gui-script><pkg-ref id="com.example.Notes" version="2"/></installer-gui-script>)";
  // When false, the file is stored as it is and the table of contents names no encoding.
  bool gzip = true;
  // When false, the Distribution entry has no offset element at all.
  bool withOffset = true;
  QString sizeText;  // empty: the real size
  // The real fields fill exactly 28 bytes: 4 for the magic, 2 + 2 for header size and version, 8 +
  // 8 for the two table lengths and 4 for the checksum kind.
  quint16 headerSize = 28;
  // The overrides change only the numbers written in the header; the table itself keeps its real
  // length.
  std::optional<quint64> tocLengthOverride;
  std::optional<quint64> tocSizeOverride;
  // Negative means the real offset, so an override of 0 is still possible.
  qint64 offsetOverride = -1;

  // Lays out header, compressed table and heap in that order. Offsets in the table count from the
  // start of the heap, so Distribution lies at 10 by default, right after the ten bytes of "first
  // file".
  QByteArray build() const {
    const QByteArray stored = gzip ? zlibCompress(distribution) : distribution;
    const QByteArray first = "first file";
    const qint64 offset = offsetOverride >= 0 ? offsetOverride : first.size();
    QString toc = QStringLiteral("<xar><toc><file id=\"1\"><data><offset>0</offset><length>%1</length></data>"
                                 "<name>Bom</name></file><file id=\"2\"><data>")
                      .arg(first.size());
    if (withOffset) toc += QStringLiteral("<offset>%1</offset>").arg(offset);
    // Length is what the heap holds, size is what it becomes once inflated; the two agree only
    // when gzip is off.
    toc += QStringLiteral("<length>%1</length><size>%2</size>")
               .arg(stored.size())
               .arg(sizeText.isEmpty() ? QString::number(distribution.size()) : sizeText);
    if (gzip) toc += QStringLiteral("<encoding style=\"application/x-gzip\"/>");
    toc += QStringLiteral("</data><name>Distribution</name></file></toc></xar>");
    const QByteArray tocBytes = toc.toUtf8();
    const QByteArray compressedToc = zlibCompress(tocBytes);
    QByteArray header = QByteArray("xar!") + be16(headerSize) + be16(1) +
                        be64(tocLengthOverride.value_or(quint64(compressedToc.size()))) +
                        be64(tocSizeOverride.value_or(quint64(tocBytes.size()))) + QByteArray(4, '\0');
    // Makes the header as long as it claims to be: larger sizes are padded with zeros here, and
    // smaller ones are cut below, so 27 loses the last byte.
    header += QByteArray(qMax(0, int(headerSize) - header.size()), '\0');
    return header.left(qMax<int>(headerSize, 0)) + compressedToc + first + stored;
  }
};

TEST(AppStoreDownloadProbeTest, ReadsTheDistributionsPackageIdentifier) {
  EXPECT_EQ(AppStoreDownloadProbe::preflightIdentifier(Xar{}.build()), QStringLiteral("com.example.Notes"));
  Xar plain;
  plain.gzip = false;
  EXPECT_EQ(AppStoreDownloadProbe::preflightIdentifier(plain.build()), QStringLiteral("com.example.Notes"));
  // The file is stored uncompressed, so its length is also its true size and the fallback reads
  // all of it.
  Xar noSize;
  noSize.sizeText = QStringLiteral("many");  // an invalid size means the length
  noSize.gzip = false;
  EXPECT_EQ(AppStoreDownloadProbe::preflightIdentifier(noSize.build()), QStringLiteral("com.example.Notes"));
}

TEST(AppStoreDownloadProbeTest, MalformedArchivesGiveNoIdentifier) {
  // Applies one change to an otherwise sound archive, so each case fails for that reason alone.
  const auto with = [](auto change) {
    Xar x;
    change(x);
    return x.build();
  };
  // The large numbers aim at the arithmetic. 0xffff added to 0x7fffffffffffffff leaves the signed
  // 64-bit range, and 0x7ffffffffffffff0 is only 15 below its end, so adding the heap's start
  // overflows too. The offset 1 << 20 overflows nothing but points far past these small archives.
  // Cutting five bytes shortens the Distribution data, which comes last.
  struct Case {
    const char* name;
    QByteArray archive;
  } cases[] = {
      {"28 bytes", Xar{}.build().left(28)},
      {"header size 27", with([](Xar& x) { x.headerSize = 27; })},
      {"table length 0", with([](Xar& x) { x.tocLengthOverride = 0; })},
      {"table length beyond the signed range", with([](Xar& x) { x.tocLengthOverride = 0x8000000000000000ull; })},
      {"header plus table overflows", with([](Xar& x) { x.headerSize = 0xffff; x.tocLengthOverride = 0x7fffffffffffffffull; })},
      {"expected size 67108864", with([](Xar& x) { x.tocSizeOverride = 67108864; })},
      {"no offset", with([](Xar& x) { x.withOffset = false; })},
      {"offset beyond the file", with([](Xar& x) { x.offsetOverride = 1 << 20; })},
      {"offset overflows", with([](Xar& x) { x.offsetOverride = 0x7ffffffffffffff0ll; })},
      {"no pkg-ref", with([](Xar& x) { x.distribution = "<installer-gui-script/>"; })},
      {"pkg-ref without its quote", with([](Xar& x) { x.distribution = "<pkg-ref id=\"com.example"; })},
      {"empty identifier", with([](Xar& x) { x.distribution = "<pkg-ref id=\"\"/>"; })},
      {"cut short", Xar{}.build().chopped(5)},
      {"not a XAR", QByteArray(64, 'x')},
  };
  for (const Case& c : cases) EXPECT_FALSE(AppStoreDownloadProbe::preflightIdentifier(c.archive)) << c.name;
}

TEST(AppStoreDownloadProbeTest, InflatesOnlyWithinTheExpectedSize) {
  const QByteArray text(1000, 'a');
  const QByteArray z = zlibCompress(text);
  EXPECT_EQ(AppStoreDownloadProbe::inflateZlibStream(z, 1000), text);
  EXPECT_EQ(AppStoreDownloadProbe::inflateZlibStream(z, 10), text.left(10));  // inflating long stops at the size
  // Sizes of 0 and 67108864 are refused before the data matters: the same stream inflated
  // correctly just above.
  EXPECT_FALSE(AppStoreDownloadProbe::inflateZlibStream(z, 0));
  EXPECT_FALSE(AppStoreDownloadProbe::inflateZlibStream(z, 67108864));
  // Two bytes are too short for a stream, and the next input is long enough but has no valid zlib
  // header.
  EXPECT_FALSE(AppStoreDownloadProbe::inflateZlibStream("ab", 10));
  EXPECT_FALSE(AppStoreDownloadProbe::inflateZlibStream(QByteArray("xx") + QByteArray(20, '\xff'), 10));
}

TEST(AppStoreDownloadProbeTest, ListsDownloadsWithTheirPreallocatedTotals) {
  QTemporaryDir scratch;
  const QString root = scratch.path() + QStringLiteral("/agent");
  const QString one = root + QStringLiteral("/1234");
  QDir().mkpath(one);
  // Writes 100,000 bytes with room reserved for 4,000,000. The reserved room is what the total is
  // read from, so the test is skipped where the file system cannot reserve any.
  if (!writePreallocated(one + QStringLiteral("/a.pkg"), 100000, 4000000)) GTEST_SKIP() << "no fallocate here";
  QFile preflight(one + QStringLiteral("/preflight.pfpkg"));
  ASSERT_TRUE(preflight.open(QIODevice::WriteOnly));
  preflight.write(Xar{}.build());
  preflight.close();
  const QString two = root + QStringLiteral("/5678");
  QDir().mkpath(two);
  ASSERT_TRUE(writePreallocated(two + QStringLiteral("/b.pkg"), 100000, 100000 + 100000));  // within 125,000
  // Neither an empty folder nor a package lying directly in the root is a download, so two are
  // expected below, not four.
  QDir().mkpath(root + QStringLiteral("/empty"));
  QFile(root + QStringLiteral("/stray.pkg")).open(QIODevice::WriteOnly);

  AppStoreDownloadProbe probe(root);
  auto downloads = probe.currentDownloads();
  ASSERT_EQ(downloads.size(), 2);
  // In the order of their folders.
  const qsizetype first = downloads[0].directory < downloads[1].directory ? 0 : 1;
  const AppStoreDownloadProbe::Download& notes = downloads[first];
  const AppStoreDownloadProbe::Download& unnamed = downloads[1 - first];
  EXPECT_EQ(notes.bundleIdentifier, QStringLiteral("com.example.Notes"));
  EXPECT_EQ(notes.downloadedBytes, 100000);
  // At least, not exactly: the file system may reserve whole blocks and so a little more than
  // asked.
  EXPECT_GE(notes.totalBytes.value_or(0), 4000000);
  EXPECT_FALSE(unnamed.totalBytes);
  EXPECT_FALSE(unnamed.bundleIdentifier);

  // Filled to its end and trimmed: the size itself is the total, as it was once seen preallocated.
  QFile::resize(one + QStringLiteral("/a.pkg"), 4000000);
  ::truncate(QFile::encodeName(one + QStringLiteral("/a.pkg")).constData(), 3999000);
  // It has to be the same probe: one created now would see a file without reserved room and could
  // not know that it once had some.
  downloads = probe.currentDownloads();
  const auto filled = std::find_if(downloads.cbegin(), downloads.cend(), [&](const auto& d) { return d.directory == one; });
  ASSERT_NE(filled, downloads.cend());
  EXPECT_EQ(filled->totalBytes, filled->downloadedBytes);

  // Without a root folder there is nothing to scan, and the answer is an empty list.
  EXPECT_TRUE(AppStoreDownloadProbe(std::nullopt).currentDownloads().isEmpty());
}

// Creates missing parent folders and replaces an existing file. True only when every byte was
// accepted, so callers can assert on it.
bool writeFile(const QString& path, const QByteArray& contents) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

TEST(AppStoreDownloadProbeTest, APreflightGivingNoIdentifierIsLoggedOnceAndReadAgainOnlyWhenItChanges) {
  const QByteArray good = Xar{}.build();
  // Zeros after a sound archive bring it to exactly one byte over the cap.
  QByteArray padded = good + QByteArray(AppStoreDownloadProbe::kMaxPreflightBytes + 1 - good.size(), '\0');
  // Shows that the parser itself copes with the padding; otherwise the last case could fail for
  // the wrong reason.
  ASSERT_EQ(AppStoreDownloadProbe::preflightIdentifier(padded), QStringLiteral("com.example.Notes"))
      << "only the cap keeps this one from being read";
  // The reason is compared word for word with the logged line, so a change of wording in the probe
  // has to be made here too.
  const struct {
    const char* name;
    QByteArray contents;
    const char* reason;
  } cases[] = {
      {"not an archive", "plain text, no archive", "it names no package in a Distribution file"},
      {"a table of contents past the file",
       [] {
         Xar archive;
         archive.tocLengthOverride = 1u << 20;
         return archive.build();
       }(),
       "it names no package in a Distribution file"},
      {"one byte past the cap", padded, "it is longer than 8388608 bytes"},
  };
  // Each case gets its own folder and probe, so nothing remembered from one file affects the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir scratch;
    const QString folder = scratch.path() + QStringLiteral("/agent/1234");
    const QString preflight = folder + QStringLiteral("/preflight.pfpkg");
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/a.pkg"), "partial"));
    ASSERT_TRUE(writeFile(preflight, c.contents));
    QStringList logged;
    // No queue is passed, and the results are expected from the very call that asks for them.
    AppStoreDownloadProbe probe(scratch.path() + QStringLiteral("/agent"), nullptr,
                                [&](const QString& line) { logged << line; });
    // Three scans over an unchanged file must leave a single line in the log.
    for (int scan = 0; scan < 3; ++scan) {
      const auto downloads = probe.currentDownloads();
      ASSERT_EQ(downloads.size(), 1);
      EXPECT_FALSE(downloads[0].bundleIdentifier);
      EXPECT_EQ(downloads[0].downloadedBytes, 7) << "the download itself is still reported";
    }
    EXPECT_EQ(logged, QStringList{QStringLiteral("preflight package %1 gives no bundle identifier (%2); it is read "
                                                 "again once it changes")
                                      .arg(preflight, c.reason)})
        << "read once, not on every scan";

    // The agent finishes writing it: a new size is a new file.
    ASSERT_TRUE(writeFile(preflight, good));
    EXPECT_EQ(probe.currentDownloads().value(0).bundleIdentifier, QStringLiteral("com.example.Notes"));
    // The successful read adds no line.
    EXPECT_EQ(logged.size(), 1);
  }
}

TEST(AppStoreDownloadProbeTest, ScansOnItsQueueAndAnswersWithTheLatestScan) {
  // With inline dispatch off, work given to a queue does not run inside the call that submits it,
  // so the test can tell a started scan from a finished one.
  kit::TestBackend backend{kit::TestBackend::Options{.inlineDispatch = false}};
  QTemporaryDir scratch;
  const QString folder = scratch.path() + QStringLiteral("/1234");
  ASSERT_TRUE(writeFile(folder + QStringLiteral("/a.pkg"), "partial"));
  ASSERT_TRUE(writeFile(folder + QStringLiteral("/preflight.pfpkg"), "not an archive"));
  const auto queue = std::make_shared<kit::DispatchQueue>(QStringLiteral("probe scans"));
  QStringList readOn;
  // The log callback runs where the package is read, so the queue label it records shows where
  // that was. The unreadable preflight file is there to make the probe log at all.
  AppStoreDownloadProbe probe(scratch.path(), queue,
                              [&](const QString&) { readOn << kit::DispatchQueue::currentLabel(); });
  EXPECT_FALSE(probe.hasScanned());
  probe.currentDownloads();  // starts the first scan; its answer may come before or after it
  queue->sync([] {});        // the scan under way ends
  EXPECT_TRUE(probe.hasScanned());
  // Answers from the finished scan and may start another, whose result this call does not wait
  // for.
  const auto downloads = probe.currentDownloads();
  ASSERT_EQ(downloads.size(), 1);
  EXPECT_EQ(downloads[0].directory, folder);
  EXPECT_EQ(readOn, QStringList{QStringLiteral("probe scans")}) << "the package was read on the queue, once";
  // Lets a scan started by the last call end before the probe, the list its callback writes to and
  // the scratch folder are destroyed.
  queue->sync([] {});
}

}  // namespace
