// The serial-number rule: which texts can be a gateway's serial number.
#pragma once

#include <string_view>

namespace norvik::shared::validation {

// True when `serial` is, whole, one of the accepted forms: eight digits; a
// classic serial ("C1234B2010-00042": a letter A-O, three digits other than
// 000, two characters other than 00, a year 18-33, a week 01-53, a hyphen and
// five digits); fourteen upper-case letters or digits; a MAC address separated
// by colons or hyphens; three letters, four digits and four word characters;
// ten digits; or two letters, six digits, a letter, a hyphen and five digits.
// Linear in the length of `serial`, whatever it holds.
bool GatewaySerial(std::string_view serial);

}  // namespace norvik::shared::validation
