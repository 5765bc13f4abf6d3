/*
 * Checks the log archive helpers: LogText and GzipText turn a log request into journal text and a
 * gzip of it, and GeneratedLogArchive hands out a gzip of a requested number of generated bytes
 * through repeated Next calls. Gunzip inflates any result with zlib and Drain joins every piece,
 * so each test compares the declared length, the delivered bytes and the decompressed text.
 */
#include "sim/routes_logs.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace norvik::sim {
namespace {

// Decompresses a whole gzip file; fails the test on anything that is not one
// complete, intact gzip member (the CRC and length in the trailer included).
std::string Gunzip(const std::string& archive) {
  z_stream z{};
  // Adding 16 to the 15-bit window makes inflate expect a gzip header and trailer, so a raw zlib
  // or deflate stream fails here.
  EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  std::string out;
  char buf[1 << 16];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.data()));
  z.avail_in = static_cast<uInt>(archive.size());
  int rc = Z_OK;
  // Any code other than Z_OK ends the loop, and only Z_STREAM_END passes the check below, which
  // needs the trailer to have been read.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  EXPECT_EQ(rc, Z_STREAM_END) << (z.msg ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the gzip member";
  inflateEnd(&z);
  return out;
}

// Clearing piece after each call hands Next an empty string to fill; largestPiece, when given, is
// only raised and keeps whatever start value the caller chose.
std::string Drain(GeneratedLogArchive& archive, std::size_t* largestPiece = nullptr) {
  std::string out;
  std::string piece;
  while (archive.Next(piece)) {
    if (largestPiece != nullptr && piece.size() > *largestPiece) *largestPiece = piece.size();
    out += piece;
    piece.clear();
  }
  return out;
}

TEST(RoutesLogsTest, SmallArchiveIsGzipOfTheJournalText) {
  marshal::GatewayLogRequest request;
  request.Serial = "C1234B2010-00042";
  request.ID = "r-7";
  request.LogType = "last100";
  request.Unit = "snap.x.y.service";
  const std::string text = LogText(request);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
  EXPECT_NE(text.find("C1234B2010-00042 snap.x.y.service["), std::string::npos);
  auto archive = GzipText(text);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->substr(0, 2), "\x1f\x8b");
  EXPECT_EQ(Gunzip(*archive), text);
}

TEST(RoutesLogsTest, GeneratedArchiveHasItsDeclaredLengthAndIsIntact) {
  // Around the block size of 65535: none, one short, exactly one, one more,
  // several.
  for (std::uint64_t n : {0ull, 1ull, 65534ull, 65535ull, 65536ull, 200000ull}) {
    SCOPED_TRACE(n);
    GeneratedLogArchive archive("12345678", n);
    const std::size_t declared = archive.Length();
    EXPECT_EQ(declared, GeneratedLogArchive::ArchiveLength(n));
    std::string bytes = Drain(archive);
    EXPECT_EQ(bytes.size(), declared);
    std::string text = Gunzip(bytes);
    EXPECT_EQ(text.size(), n);
    if (n > 100) {
      EXPECT_EQ(text.rfind("Jan 31 23:59:59 12345678 systemd[1]: generated journal entry 1\n", 0),
                0u);
    }
  }
}

TEST(RoutesLogsTest, GeneratedArchiveIsProducedInSmallPieces) {
  GeneratedLogArchive archive("12345678", 5 * 1024 * 1024);
  std::size_t largest = 0;
  std::string bytes = Drain(archive, &largest);
  // Bounds every piece, so the 5 MiB archive never arrives as one piece.
  EXPECT_LE(largest, 65535u + 5u);
  EXPECT_EQ(Gunzip(bytes).size(), 5u * 1024 * 1024);
}

}  // namespace
}  // namespace norvik::sim
