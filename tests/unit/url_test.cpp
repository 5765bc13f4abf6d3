/*
 * Tests a URL parser that splits text into scheme, userinfo, host, port, path, query and fragment.
 * It lowercases the host but neither percent-decodes nor removes dot segments, so String()
 * rebuilds the input. The tests also cover which host names count as loopback and how query text
 * is escaped.
 */
#include "platform/url.h"

#include <gtest/gtest.h>

namespace norvik::platform {
namespace {

TEST(URLTest, SplitsWithoutDecodingOrCleaning) {
  auto u = ParseURL("https://user:pw@Example.COM:8443/v1/a%2Fb/./../c?x=a%2Bb&y=1#frag");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "https");
  EXPECT_EQ(u->userinfo, "user:pw");
  EXPECT_EQ(u->host, "example.com");
  EXPECT_EQ(u->port, "8443");
  EXPECT_EQ(u->path, "/v1/a%2Fb/./../c");
  EXPECT_EQ(u->query, "x=a%2Bb&y=1");
  EXPECT_EQ(u->fragment, "frag");
  EXPECT_EQ(u->String(), "https://user:pw@example.com:8443/v1/a%2Fb/./../c?x=a%2Bb&y=1#frag");

  // A reference without a scheme has no host, and its path keeps no leading slash.
  auto rel = ParseURL("gateways/ABC/reboot?dryRun=true");
  ASSERT_TRUE(rel);
  EXPECT_FALSE(rel->HasHost());
  EXPECT_EQ(rel->path, "gateways/ABC/reboot");
  EXPECT_EQ(rel->query, "dryRun=true");

  // The host of an IPv6 URL is stored without brackets, and Authority() puts them back before the
  // port.
  auto v6 = ParseURL("http://[::1]:9/x");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "::1");
  EXPECT_EQ(v6->Authority(), "[::1]:9");
}

TEST(URLTest, RefusesBrokenURLs) {
  // In order, these fail on: a port that is not a number, a space in the host, a space in the
  // scheme, an unclosed bracket, a scheme that starts with a digit, and port 123456, which is
  // above 65535.
  for (const char* bad : {"http://host:port/x", "http://a b/", "ht tp://x", "http://[::1/x",
                          "1http://x", "http://x:123456/"}) {
    EXPECT_FALSE(ParseURL(bad)) << bad;
  }
}

TEST(URLTest, LoopbackHosts) {
  for (const char* yes : {"127.0.0.1", "127.1.2.3", "localhost", "::1"}) {
    EXPECT_TRUE(IsLoopbackHost(yes)) << yes;
  }
  // These fail: addresses outside 127, a three-part address, an octet above 255, names that only
  // begin with localhost or embed a loopback address, and the empty host.
  for (const char* no : {"128.0.0.1", "127.0.0", "127.0.0.256", "localhost.example.com",
                         "example.com", "127.0.0.1.nip.io", ""}) {
    EXPECT_FALSE(IsLoopbackHost(no)) << no;
  }
}

TEST(URLTest, QueryEscape) {
  // Space becomes '+', while '@' and '/' are percent-escaped. The characters ~ - _ . stay as they
  // are.
  EXPECT_EQ(QueryEscape("a b@c/d~e-f_g.h"), "a+b%40c%2Fd~e-f_g.h");
  // Non-ASCII text is escaped byte by byte from its UTF-8 form: ü is the two bytes C3 BC.
  EXPECT_EQ(QueryEscape("ü"), "%C3%BC");
}

}  // namespace
}  // namespace norvik::platform
