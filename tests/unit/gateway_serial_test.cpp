#include "shared/validation/gateway_serial.h"

#include <gtest/gtest.h>

#include <string>

namespace norvik::shared::validation {
namespace {

TEST(GatewaySerialTest, AcceptsEveryForm) {
  const char* valid[] = {
      "12345678",           // eight digits
      "00000000",           // eight digits, all zero
      "0123456789",         // ten digits
      "ABCDEFGHIJ1234",     // fourteen upper-case letters or digits
      "00000000000000",     // fourteen digits
      "00:1A:2b:3C:4d:5E",  // MAC address, colons
      "00-1A-2B-3C-4D-5E",  // MAC address, hyphens
      "00:1A-2B:3C-4D:5E",  // either separator per group
      "ABC1234abcd",        // three letters, four digits, four word characters
      "abc1234____",        // underscores are word characters
      "xyz123400AZ",
      "AB123456C-12345",  // two letters, six digits, letter, hyphen, five digits
      // Classic serials: letter A-O, three digits, two characters, year 18-33,
      // week 01-53, hyphen, five digits.
      "C1234B2010-00042",
      "A1234B2010-00042",
      "O1234B2010-00042",
      "C1234B1810-00042",
      "C1234B3310-00042",
      "C1234B2001-00042",
      "C1234B2053-00042",
      "C123E92010-00042",
  };
  for (const char* serial : valid) {
    SCOPED_TRACE(serial);
    EXPECT_TRUE(GatewaySerial(serial));
  }
}

TEST(GatewaySerialTest, ClassicSerialGroups) {
  struct Case {
    const char* serial;
    bool valid;
  };
  const Case cases[] = {
      {"C1234B2010-00042", true},   {"C001E02010-00042", true},  // digits 001, characters E0
      {"C999EZ2010-00042", true},                                // characters EZ
      {"C12300A2010-0004", false},                               // wrong shape altogether
      {"C1234B1710-00042", false},                               // year 17
      {"C1234B3410-00042", false},                               // year 34
      {"C1234B2000-00042", false},                               // week 00
      {"C1234B2054-00042", false},                               // week 54
      {"C0004B2010-00042", false},                               // digits 000
      {"C123002010-00042", false},                               // characters 00
      {"P1234B2010-00042", false},                               // letter P
      {"c1234B2010-00042", false},                               // lower-case letter
      {"C123FB2010-00042", false},                               // first character F
      {"C1234b2010-00042", false},                               // lower-case second character
      {"C1234B4010-00042", false},                               // year group must start 1-3
      {"C1234B2060-00042", false},                               // week group must start 0-5
      {"C1234B2010-0004", false},                                // four final digits
      {"C1234B2010-000420", false},                              // six final digits
      {"C1234B201000042", false},                                // no hyphen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(GatewaySerial(c.serial), c.valid);
  }
}

TEST(GatewaySerialTest, RefusesEverythingElse) {
  const std::string invalid[] = {
      "",
      "xyz",
      "001A2B3C4D5E",          // MAC address without separators
      "00:1A:2B:3C:4D",        // five groups
      "00:1A:2B:3C:4D:5E:6F",  // seven groups
      "00.1A.2B.3C.4D.5E",     // dots
      "0G:1A:2B:3C:4D:5E",     // not hexadecimal
      "1234567",               // seven digits
      "123456789",             // nine digits
      "12345678901",           // eleven digits
      " 12345678",             // leading space
      "12345678 ",             // trailing space
      "12345678\n",            // trailing line feed
      "abcdefghij1234",        // fourteen, lower case
      "ABCDEFGHIJ123",         // thirteen
      "ABCDEFGHIJ12345",       // fifteen
      "ABC1234abc-",           // a hyphen is not a word character
      "AB1234abcd1",           // two letters only
      "ab123456C-12345",       // lower-case letters
      "AB123456C-1234",        // four final digits
      "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xA8",  // Arabic-Indic digits
      "ABC1234abc\xC3\xA9",                                                // a non-ASCII letter
      std::string("1234\0"
                  "5678",
                  9),
      "12345678/../x",
      std::string(1 << 20, '1'),  // a megabyte of digits
  };
  for (const auto& serial : invalid) {
    SCOPED_TRACE(serial.substr(0, 40));
    EXPECT_FALSE(GatewaySerial(serial));
  }
}

}  // namespace
}  // namespace norvik::shared::validation
