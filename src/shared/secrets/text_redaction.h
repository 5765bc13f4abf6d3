// Redaction of sensitive values inside a text that may be JSON, the start of
// JSON cut short, or no JSON at all: an answer body that is about to be shown
// in an error message because it could not be used.
//
// The text is read as JSON would be wherever it can be: a quoted key that
// equals a sensitive name apart from letter case (after its escapes are
// undone, so "s\u0065cret" counts) and is followed by a colon has the value
// after the colon replaced by "REDACTED" in quotes, whatever that value is (a
// text, a number, a whole object or list). A value that runs to the end of
// the text, as in a body cut short, is replaced up to the end. Everything
// else stays byte for byte. Every quotation mark that could open a key is
// tried, so a text that is no valid JSON can only lose more than it must,
// never show a value that a JSON reader would have taken for a sensitive
// one. The work is linear in the text's length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norvik::shared::secrets {

struct RedactedText {
  std::string text;
  // The values taken out, as they stood (a text without its quotation marks),
  // for other messages that may quote them.
  std::vector<std::string> removed;
};

RedactedText RedactSensitiveValuesInText(std::string_view text);

// `message` with every occurrence of each removed value replaced by
// "REDACTED": for a message made from the same text (a decoder's error that
// quotes the number it could not use).
std::string ScrubRemovedValues(std::string_view message, const RedactedText& redaction);

}  // namespace norvik::shared::secrets
