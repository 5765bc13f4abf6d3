#include "platform/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace norvik::platform::record {

namespace {

// What a byte needs inside a JSON string: 0 copy it, 1 escape it, 2 it starts
// a multi-byte UTF-8 sequence (or is not valid UTF-8 at all).
constexpr std::array<std::uint8_t, 256> MakeByteClasses() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 1;
  t['"'] = 1;
  t['\\'] = 1;
  t['<'] = 1;
  t['>'] = 1;
  t['&'] = 1;
  for (int c = 0x80; c < 0x100; ++c) t[c] = 2;
  return t;
}
constexpr std::array<std::uint8_t, 256> kByteClass = MakeByteClasses();

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out.append("\\\"");
      return;
    case '\\':
      out.append("\\\\");
      return;
    case '\n':
      out.append("\\n");
      return;
    case '\r':
      out.append("\\r");
      return;
    case '\t':
      out.append("\\t");
      return;
    default:
      break;
  }
  char buf[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
  out.append(buf, sizeof buf);
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes
// there are not one (a stray continuation byte, an overlong form, a surrogate,
// a code point above U+10FFFF or a truncated sequence). Each invalid byte is
// replaced on its own, so 0 means "one byte, invalid".
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() - i <= need) return 0;
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  if (b1 < lo || b1 > hi) return 0;
  for (std::size_t k = 2; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < 0x80 || b > 0xBF) return 0;
  }
  return need + 1;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::uint8_t cls = kByteClass[c];
    if (cls == 0) {
      ++i;
      continue;
    }
    if (cls == 1) {
      out.append(s.data() + run, i - run);
      AppendEscape(out, c);
      run = ++i;
      continue;
    }
    const std::size_t len = Utf8SequenceLength(s, i);
    if (len == 0) {
      out.append(s.data() + run, i - run);
      out.append("\\ufffd");
      run = ++i;
      continue;
    }
    // U+2028 and U+2029 end lines in JavaScript.
    if (len == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
      out.append(s.data() + run, i - run);
      out.append(static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
      i += 3;
      run = i;
      continue;
    }
    i += len;
  }
  out.append(s.data() + run, n - run);
  out.push_back('"');
}

bool AppendJsonDouble(std::string& out, double v) {
  if (!std::isfinite(v)) return false;
  std::array<char, 64> buf{};
  const double a = std::fabs(v);
  const bool exponent = a != 0 && (a < 1e-6 || a >= 1e21);
  auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), v,
                    exponent ? std::chars_format::scientific : std::chars_format::fixed);
  (void)ec;  // 64 bytes hold any shortest form
  std::size_t len = static_cast<std::size_t>(end - buf.data());
  // A one-digit negative exponent loses its leading zero: 1e-07 -> 1e-7.
  if (exponent && len >= 4 && buf[len - 4] == 'e' && buf[len - 3] == '-' && buf[len - 2] == '0') {
    buf[len - 2] = buf[len - 1];
    --len;
  }
  out.append(buf.data(), len);
  return true;
}

void AppendJsonInt(std::string& out, std::int64_t v) {
  std::array<char, 24> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  (void)ec;
  out.append(buf.data(), static_cast<std::size_t>(end - buf.data()));
}

void AppendJsonUint(std::string& out, std::uint64_t v) {
  std::array<char, 24> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  (void)ec;
  out.append(buf.data(), static_cast<std::size_t>(end - buf.data()));
}

void JsonWriter::Double(double v) {
  BeforeValue();
  if (!AppendJsonDouble(out_, v)) {
    out_.append("null");
    Fail(Error(std::string("json: unsupported value: ") +
               (std::isnan(v) ? "NaN" : (v > 0 ? "+Inf" : "-Inf"))));
  }
}

void JsonWriter::Spill() {
  pieces_->push_back(std::move(out_));
  out_ = std::string();
  // Room for the piece and the value that ends it, so that it is filled
  // without growing.
  out_.reserve(pieceSize_ + pieceSize_ / 8);
}

void JsonWriter::Open() {
  ++depth_;
  needComma_ = false;
  if (depth_ > kMaxDepth) {
    Fail(Error("json: nesting deeper than " + std::to_string(kMaxDepth) + " levels"));
  }
}

void JsonWriter::Close(char bracket) {
  --depth_;
  if (needComma_ && !indent_.empty()) NewLine(depth_);
  out_.push_back(bracket);
  needComma_ = true;
}

void JsonWriter::NewLine(int level) {
  out_.push_back('\n');
  for (int k = 0; k < level; ++k) out_.append(indent_);
}

}  // namespace norvik::platform::record
