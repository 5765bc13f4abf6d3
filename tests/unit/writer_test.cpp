/*
 * Tests WritePieces on the writers. Pieces arrive in order as one concatenation, including an
 * empty piece and one larger than ReadBack's buffer, both in a temporary file and in a
 * StringWriter. Writing to /dev/full fails with "write: " plus the system error text, and a later
 * Write on the same FileWriter fails the same way.
 */
#include "platform/writer.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

namespace norvik::platform {
namespace {

std::string ReadBack(std::FILE* file) {
  // Rewinding is needed because the writes left the file position at the end.
  std::rewind(file);
  std::string text;
  char buf[4096];
  // Reads 4096-byte chunks until fread returns 0.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
  return text;
}

TEST(WriterTest, PiecesReachAFileAsTheirConcatenation) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  FileWriter out(file);
  const std::vector<std::string> pieces = {"{\"a\":", "", std::string(100000, 'x'), "}\n"};
  ASSERT_TRUE(out.WritePieces(pieces));
  // Using == instead of EXPECT_EQ keeps a failure from printing both 100000-character strings.
  EXPECT_TRUE(ReadBack(file) == "{\"a\":" + std::string(100000, 'x') + "}\n");
  std::fclose(file);

  StringWriter collected;
  ASSERT_TRUE(collected.WritePieces(pieces));
  EXPECT_EQ(collected.str(), "{\"a\":" + std::string(100000, 'x') + "}\n");
}

TEST(WriterTest, AFullDeviceRefusesThePieces) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  FileWriter out(full);
  const std::vector<std::string> pieces = {"first", std::string(1 << 16, 'y')};
  Status written = out.WritePieces(pieces);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().Message(), "write: No space left on device");
  // The stream stays usable for the next attempt, which fails the same way.
  Status again = out.Write("more");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().Message(), "write: No space left on device");
  std::fclose(full);
}

}  // namespace
}  // namespace norvik::platform
