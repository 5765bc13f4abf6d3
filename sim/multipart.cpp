/*
 * Parses a multipart/form-data body fed in pieces of any size. For each part it keeps the name,
 * file name, content type, total size and the first keptBytes of content. FormBoundary takes the
 * boundary from the Content-Type. The reader then cycles through Preamble, AfterDelimiter, Headers
 * and Content, until a closing "--" moves it to Epilogue. Between pieces it holds only what is
 * still undecided; after any error it stays failed. Finish succeeds only after the closing
 * boundary.
 */
#include "sim/multipart.h"

#include <cstring>
#include <utility>

#include "platform/ascii.h"
#include "platform/format.h"

namespace norvik::sim {

namespace {

constexpr std::string_view kCRLF = "\r\n";
// Spaces and tabs allowed between a delimiter and its line end.
constexpr std::size_t kMaxPadding = 64;
// RFC 2046: one to seventy characters.
constexpr std::size_t kMaxBoundary = 70;

// Trims spaces and tabs only, not other whitespace.
std::string_view Trim(std::string_view s) { return platform::TrimAscii(s, " \t"); }

std::size_t Find(std::string_view haystack, std::string_view needle) {
  // A byte search that returns the offset of the needle, or npos when it is absent.
  const void* at = ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
  if (at == nullptr) return std::string_view::npos;
  return static_cast<std::size_t>(static_cast<const char*>(at) - haystack.data());
}

// Reads `name=value` parameters after the first ";" of a header value; a
// value is a token or a quoted string with backslash escapes. Names come
// back lower-cased.
Result<std::vector<std::pair<std::string, std::string>>> Parameters(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  while (true) {
    text = Trim(text);
    if (text.empty()) return out;
    if (text.front() != ';') return Fail("a parameter list expects \";\"");
    text.remove_prefix(1);
    text = Trim(text);
    auto eq = text.find('=');
    if (eq == std::string_view::npos) return Fail("a parameter without \"=\"");
    std::string name = platform::ToLowerAscii(Trim(text.substr(0, eq)));
    text.remove_prefix(eq + 1);
    text = Trim(text);
    std::string value;
    if (!text.empty() && text.front() == '"') {
      std::size_t i = 1;
      bool closed = false;
      for (; i < text.size(); ++i) {
        char c = text[i];
        // A backslash takes the next character literally: the quoted "a\"b" yields a"b.
        if (c == '\\' && i + 1 < text.size()) {
          value += text[++i];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          value += c;
        }
      }
      if (!closed) return Fail("an unclosed quoted parameter");
      // Skips past the closing quote. Anything but whitespace before the next ";" makes the next
      // round fail on the missing ";".
      text.remove_prefix(i + 1);
    } else {
      // An unquoted value runs to the next ";" or to the end, trimmed.
      auto end = text.find(';');
      value = std::string(Trim(text.substr(0, end)));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
    out.emplace_back(std::move(name), std::move(value));
  }
}

}  // namespace

Result<std::string> FormBoundary(std::string_view contentType) {
  auto semicolon = contentType.find(';');
  std::string_view type = Trim(contentType.substr(0, semicolon));
  // The type is compared ignoring case; the first boundary parameter decides and later ones are
  // ignored.
  if (!platform::EqualFoldAscii(type, "multipart/form-data")) {
    return Failf("the content type %q is not multipart/form-data", contentType);
  }
  if (semicolon == std::string_view::npos) return Fail("the content type names no boundary");
  auto params = Parameters(contentType.substr(semicolon));
  if (!params) return Fail(params.error());
  for (const auto& [name, value] : *params) {
    if (name != "boundary") continue;
    if (value.empty() || value.size() > kMaxBoundary) {
      return Failf("the boundary must have 1 to %d characters", kMaxBoundary);
    }
    return value;
  }
  return Fail("the content type names no boundary");
}

MultipartReader::MultipartReader(std::string boundary)
    : MultipartReader(std::move(boundary), Limits{}) {}

MultipartReader::MultipartReader(std::string boundary, Limits limits)
    : delimiter_("\r\n--" + boundary), limits_(limits), pending_(kCRLF) {
  // An empty boundary leaves the reader failed from the start; every Feed and Finish returns that
  // error.
  if (boundary.empty()) failure_ = Error("an empty boundary");
}

Status MultipartReader::Feed(std::string_view piece) {
  if (failure_) return Fail(*failure_);
  // Every byte fed is counted, including epilogue bytes, which are discarded.
  bytesRead_ += piece.size();
  if (stage_ == Stage::Epilogue) return {};
  pending_.append(piece);
  while (true) {
    // Each stage returns true when it moved on and the loop continues, false when it needs more
    // input, or an error that fails the reader for good.
    Result<bool> progressed = true;
    switch (stage_) {
      case Stage::Preamble:
      case Stage::Content:
        progressed = ScanForDelimiter();
        break;
      case Stage::AfterDelimiter:
        progressed = ReadAfterDelimiter();
        break;
      case Stage::Headers:
        progressed = ReadHeaders();
        break;
      case Stage::Epilogue:
        pending_.clear();
        return {};
    }
    if (!progressed) {
      failure_ = progressed.error();
      pending_.clear();
      return Fail(*failure_);
    }
    if (!*progressed) return {};
  }
}

Result<std::vector<FormPart>> MultipartReader::Finish() {
  if (failure_) return Fail(*failure_);
  if (stage_ != Stage::Epilogue) {
    failure_ = Error("the form ends before its closing boundary");
    return Fail(*failure_);
  }
  return std::move(parts_);
}

bool MultipartReader::ScanForDelimiter() {
  std::size_t at = Find(pending_, delimiter_);
  if (at == std::string::npos) {
    // Everything but a possible start of the delimiter is decided on.
    std::size_t keep = std::min(pending_.size(), delimiter_.size() - 1);
    std::size_t done = pending_.size() - keep;
    if (stage_ == Stage::Content) Emit(std::string_view(pending_).substr(0, done));
    pending_.erase(0, done);
    return false;
  }
  if (stage_ == Stage::Content) Emit(std::string_view(pending_).substr(0, at));
  pending_.erase(0, at + delimiter_.size());
  stage_ = Stage::AfterDelimiter;
  return true;
}

Result<bool> MultipartReader::ReadAfterDelimiter() {
  // Two bytes are needed to tell the closing "--" from padding or a line end.
  if (pending_.size() < 2) return false;
  if (pending_.starts_with("--")) {
    stage_ = Stage::Epilogue;
    pending_.clear();
    return true;
  }
  std::size_t i = 0;
  while (i < pending_.size() && (pending_[i] == ' ' || pending_[i] == '\t')) ++i;
  // The padding limit is checked before waiting for more input, so a long run of spaces fails
  // instead of growing pending_.
  if (i > kMaxPadding) return Fail("too much padding after a boundary");
  if (pending_.size() < i + kCRLF.size()) return false;
  if (std::string_view(pending_).substr(i, kCRLF.size()) != kCRLF) {
    return Fail("a boundary is followed by neither a line end nor \"--\"");
  }
  // The part limit is checked as each part starts. The new empty part is the one that ReadHeaders
  // and Emit then fill through parts_.back().
  if (parts_.size() >= limits_.parts) return Failf("more than %d parts", limits_.parts);
  pending_.erase(0, i + kCRLF.size());
  parts_.emplace_back();
  stage_ = Stage::Headers;
  return true;
}

Result<bool> MultipartReader::ReadHeaders() {
  // The block ends at the first empty line; it may be empty itself.
  std::size_t end = pending_.starts_with(kCRLF) ? 0 : Find(pending_, "\r\n\r\n");
  if (end == std::string::npos) {
    // While the block is incomplete, pending_ may hold at most headerBytes, so a block with no end
    // cannot grow without limit.
    if (pending_.size() > limits_.headerBytes) return Fail("a part's headers are too long");
    return false;
  }
  if (end > limits_.headerBytes) return Fail("a part's headers are too long");
  std::string_view block = std::string_view(pending_).substr(0, end);
  FormPart& part = parts_.back();
  bool disposition = false;
  while (!block.empty()) {
    auto eol = block.find(kCRLF);
    std::string_view line = block.substr(0, eol);
    block.remove_prefix(eol == std::string_view::npos ? block.size() : eol + kCRLF.size());
    auto colon = line.find(':');
    // Lines that start with a space or tab, and lines without a name, are rejected rather than
    // folded.
    if (colon == std::string_view::npos || colon == 0 || line.front() == ' ' ||
        line.front() == '\t') {
      return Failf("a malformed part header %q", line);
    }
    std::string_view name = line.substr(0, colon);
    std::string_view value = Trim(line.substr(colon + 1));
    if (platform::EqualFoldAscii(name, "Content-Type")) {
      part.contentType = std::string(value);
    } else if (platform::EqualFoldAscii(name, "Content-Disposition")) {
      auto semicolon = value.find(';');
      if (!platform::EqualFoldAscii(Trim(value.substr(0, semicolon)), "form-data")) {
        return Failf("a part's disposition %q is not form-data", value);
      }
      auto params = Parameters(semicolon == std::string_view::npos ? std::string_view()
                                                                   : value.substr(semicolon));
      if (!params) return Fail(params.error());
      // A later name replaces an earlier one; name is required and filename is optional.
      for (auto& [key, text] : *params) {
        if (key == "name") {
          part.name = std::move(text);
          disposition = true;
        } else if (key == "filename") {
          part.fileName = std::move(text);
        }
      }
    }
  }
  if (!disposition) return Fail("a part without a form-data name");
  // Removes the header block and the blank line after it, so the content starts at the front of
  // pending_.
  pending_.erase(0, end + 2 * kCRLF.size());
  stage_ = Stage::Content;
  return true;
}

void MultipartReader::Emit(std::string_view content) {
  if (content.empty()) return;
  FormPart& part = parts_.back();
  part.size += content.size();
  // Only the first keptBytes are stored, while size counts everything: with keptBytes 10 and
  // pieces of 6 and 8 bytes, head holds 10 and size is 14.
  if (part.head.size() < limits_.keptBytes) {
    part.head.append(content.substr(0, limits_.keptBytes - part.head.size()));
  }
}

}  // namespace norvik::sim
