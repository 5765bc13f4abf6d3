/*
 * Builds multipart/form-data requests from fields and files and streams them to an HTTP client.
 * Fields and file paths are collected first. send then makes a random boundary, prepare opens
 * every file and lays out segments of prepared bytes and file contents, and formBody hands them
 * out in order through the request's body source. The body's length is fixed from the file sizes
 * taken at open, and a file whose size changes while it is sent fails the read.
 * FormUploaderWrapper does a one-file POST and returns the answer's body.
 */
#include "services/uploader/form_uploader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

#include "platform/file.h"
#include "platform/format.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/random.h"

namespace norvik::services::uploader {

namespace http = platform::http;
using platform::Sprintf;

namespace {

// As many random bytes as make a boundary that no file's bytes will hold by
// chance, written as hexadecimal digits.
constexpr std::size_t kBoundaryBytes = 30;

// Each random byte becomes two lower-case hex digits, high nibble first, so the boundary is 60
// characters long; a byte 0x3f gives "3f".
Result<std::string> RandomBoundary() {
  auto bytes = platform::SecureRandomBytes(kBoundaryBytes);
  if (!bytes) return Fail(bytes.error());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes->size() * 2);
  for (unsigned char b : *bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

// A name inside a quoted header parameter.
std::string QuoteName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string FieldPartHeader(std::string_view name) {
  return Sprintf("Content-Disposition: form-data; name=\"%s\"\r\n\r\n", QuoteName(name));
}

Error FileError(std::string_view op, const std::string& path, int err) {
  return Error(platform::OsErrorText(op, path, err));
}

// The last component of a cleaned absolute path ("/" stays "/").
std::string BaseName(const std::filesystem::path& absolute) {
  // Trailing slashes are dropped first, so "/a/b/" gives "b", while "/" alone is returned as it
  // is.
  std::string text = absolute.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  auto slash = text.rfind('/');
  if (slash == std::string::npos || text.size() == 1) return text;
  return text.substr(slash + 1);
}

struct fieldPart {
  std::string name;
  std::string value;
};

struct filePart {
  std::string fieldName;
  // The name the receiver is told.
  std::string fileName;
  std::string path;
};

// One piece of the body: prepared bytes, then, for a file part, the file's
// contents.
struct segment {
  std::string bytes;
  platform::FileDescriptor file;
  std::uint64_t size = 0;
  std::string path;
};

// The body of one request, read by the transport piece by piece.
class formBody {
 public:
  formBody(std::vector<segment> segments, std::size_t chunkSize)
      : segments_(std::move(segments)), chunkSize_(chunkSize) {
    // The length counts each segment's prepared bytes plus the file size recorded at open, and it
    // must match what Read yields in total.
    for (const auto& s : segments_) length_ += s.bytes.size() + s.size;
  }

  std::uint64_t Length() const { return length_; }

  // Fills `buf` with up to `room` more bytes of the body; 0 at its end.
  Result<std::size_t> Read(char* buf, std::size_t room) {
    std::size_t n = 0;
    // index_, offset_ and copied_ keep where the previous call stopped: the segment, the position
    // in its prepared bytes and the file bytes sent from it. A call fills as much of room as it
    // can, crossing segments, and gives less only at the body's end.
    while (n < room && index_ < segments_.size()) {
      segment& seg = segments_[index_];
      if (offset_ < seg.bytes.size()) {
        std::size_t k = std::min(room - n, seg.bytes.size() - offset_);
        std::memcpy(buf + n, seg.bytes.data() + offset_, k);
        offset_ += k;
        n += k;
        continue;
      }
      if (seg.file.valid()) {
        if (copied_ < seg.size) {
          // Each file read is capped by the room left, the chunk size and the bytes still
          // promised. With chunk size 4, room 10 and 6 bytes left, 4 are read.
          std::size_t want = static_cast<std::size_t>(
              std::min<std::uint64_t>({room - n, chunkSize_, seg.size - copied_}));
          auto got = ReadSome(seg, buf + n, want);
          if (!got) return Fail(got.error());
          // A zero read before the promised size means the file shrank, for example 100 bytes at
          // open but only 60 readable.
          if (*got == 0) return Fail(SizeChanged(seg, copied_));
          copied_ += *got;
          fileBytes_ += *got;
          n += *got;
          continue;
        }
        // All the bytes the length promised have gone; the file must end
        // here too, or it grew while it was sent.
        if (Status ended = ExpectEnd(seg); !ended) return Fail(ended.error());
        // The descriptor is reset as soon as its contents are sent, rather than when the body
        // goes.
        seg.file.Reset();
      }
      ++index_;
      offset_ = 0;
      copied_ = 0;
    }
    return n;
  }

  // The bytes of file contents among those Read gave since the last call.
  std::uint64_t TakeFileBytes() { return std::exchange(fileBytes_, 0); }

 private:
  static Result<std::size_t> ReadSome(segment& seg, char* buf, std::size_t size) {
    while (true) {
      ssize_t got = ::read(seg.file.get(), buf, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      // An interrupted read is retried; any other failure is reported with the file's path and the
      // errno.
      if (errno != EINTR) return Fail(FileError("read", seg.path, errno));
    }
  }

  static Error SizeChanged(const segment& seg, std::uint64_t copied) {
    return Error(Sprintf("file size (%v) != copy size (%v)", seg.size, copied));
  }

  // Reads on to the file's end, through the one copy buffer, to tell how
  // much larger it became.
  Status ExpectEnd(segment& seg) {
    // The extra bytes are read only to count them: with size 100 and a file now 130 bytes long,
    // the error reads "file size (100) != copy size (130)".
    copyBuffer_.resize(chunkSize_);
    std::uint64_t copied = copied_;
    while (true) {
      auto got = ReadSome(seg, copyBuffer_.data(), copyBuffer_.size());
      if (!got) return Fail(got.error());
      if (*got == 0) break;
      copied += *got;
    }
    if (copied != seg.size) return Fail(SizeChanged(seg, copied));
    return {};
  }

  std::vector<segment> segments_;
  std::size_t chunkSize_;
  std::uint64_t length_ = 0;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
  std::uint64_t copied_ = 0;
  std::uint64_t fileBytes_ = 0;
  std::vector<char> copyBuffer_;
};

// Opens a file part for sending: a regular file, with the size it has now.
Result<segment> OpenFilePart(const filePart& part, std::string header) {
  // Not blocking: a FIFO under the name must not hold the upload up before
  // it is refused.
  int fd = ::open(part.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(FileError("open", part.path, errno));
  segment seg;
  seg.file.Reset(fd);
  seg.path = part.path;
  struct stat st {};
  // Type and size come from the open descriptor, so they describe the very file that will be read,
  // not whatever the name points to later.
  if (::fstat(fd, &st) != 0) return Fail(FileError("stat", part.path, errno));
  // A directory gets the EISDIR text; any other non-regular file, such as a FIFO, device or
  // socket, gets its own message.
  if (S_ISDIR(st.st_mode)) return Fail(FileError("read", part.path, EISDIR));
  if (!S_ISREG(st.st_mode)) {
    return Fail(Error(Sprintf("read %s: not a regular file", part.path)));
  }
  seg.size = static_cast<std::uint64_t>(st.st_size);
  seg.bytes = std::move(header);
  return seg;
}

class formUploader final : public FormUploader {
 public:
  explicit formUploader(std::size_t chunkSize) { SetChunkSize(chunkSize); }

  FormUploader& AddField(std::string name, std::string value) override {
    fields_.push_back(fieldPart{std::move(name), std::move(value)});
    return *this;
  }

  FormUploader& AddFields(const std::map<std::string, std::string>& fields) override {
    // The map's order, sorted by name, becomes the fields' order in the body.
    for (const auto& [name, value] : fields) AddField(name, value);
    return *this;
  }

  std::vector<std::string> Fields(std::string_view name) const override {
    std::vector<std::string> out;
    for (const auto& f : fields_) {
      if (f.name == name) out.push_back(f.value);
    }
    return out;
  }

  Status AddFiles(const std::string& fieldName, const std::vector<std::string>& paths) override {
    std::vector<filePart> added;
    std::set<std::string> taken;
    for (const auto& path : paths) {
      std::error_code ec;
      std::filesystem::path absolute = std::filesystem::absolute(path, ec);
      // A relative path resolves against the current directory at this call, not at send time.
      if (ec) return Fail(Error(platform::OsErrorText("abs", path, ec.value())));
      absolute = absolute.lexically_normal();
      std::string base = BaseName(absolute);
      std::string name = base;
      // A base name already used in this call gets the first free number, so "/x/a.txt" and
      // "/y/a.txt" become "a.txt" and "_001_a.txt". Names from earlier calls are not consulted.
      if (taken.contains(name)) {
        constexpr int kMaxNumber = 999;
        for (int i = 1; i <= kMaxNumber; ++i) {
          std::string candidate = Sprintf("_%03d_%s", i, base);
          if (!taken.contains(candidate)) {
            name = std::move(candidate);
            break;
          }
        }
      }
      taken.insert(name);
      added.push_back(filePart{fieldName, std::move(name), absolute.string()});
    }
    // Files are appended only after every path succeeded, so a failing call adds none of them.
    files_.insert(files_.end(), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    return {};
  }

  std::vector<std::string> Files() const override {
    std::vector<std::string> out;
    out.reserve(files_.size());
    for (const auto& f : files_) out.push_back(f.path);
    return out;
  }

  std::size_t ChunkSize() const override { return chunkSize_; }
  // A chunk size of zero is raised to 1, so file reads keep making progress.
  void SetChunkSize(std::size_t size) override { chunkSize_ = std::max<std::size_t>(size, 1); }
  void SetProgress(ProgressObserver observer) override { progress_ = std::move(observer); }

  Result<http::Response> Post(const std::string& url) override {
    // Post and Put make a fresh plain client for each request.
    auto client = http::NewPlainClient();
    return send("POST", url, *client);
  }
  Result<http::Response> Put(const std::string& url) override {
    auto client = http::NewPlainClient();
    return send("PUT", url, *client);
  }
  Result<http::Response> PostWith(const std::string& url, http::Client& client) override {
    return send("POST", url, client);
  }
  Result<http::Response> PutWith(const std::string& url, http::Client& client) override {
    return send("PUT", url, client);
  }

 private:
  // The parts in body order: every field, every file, then the closing
  // boundary. Files are opened here, so a file that cannot be sent fails
  // before the request starts; they close with the body.
  Result<std::vector<segment>> prepare(const std::string& boundary) const {
    std::vector<segment> segments;
    bool first = true;
    // Only the first delimiter lacks the leading CRLF, because for later parts that CRLF ends the
    // previous part's content. With boundary "ab" the body starts "--ab\r\n", each later part
    // starts "\r\n--ab\r\n", and the body ends "\r\n--ab--\r\n".
    auto delimiter = [&] {
      std::string line = (first ? "--" : "\r\n--") + boundary + "\r\n";
      first = false;
      return line;
    };
    for (const auto& f : fields_) {
      segment seg;
      seg.bytes = delimiter() + FieldPartHeader(f.name) + f.value;
      segments.push_back(std::move(seg));
    }
    for (const auto& f : files_) {
      // Opening here means a missing or non-regular file fails before any request is made.
      auto seg = OpenFilePart(f, delimiter() + FilePartHeader(f.fieldName, f.fileName));
      if (!seg) return Fail(seg.error());
      segments.push_back(std::move(*seg));
    }
    segment end;
    end.bytes = "\r\n--" + boundary + "--\r\n";
    segments.push_back(std::move(end));
    return segments;
  }

  Result<http::Response> send(const std::string& method, const std::string& url,
                              http::Client& client) {
    auto boundary = RandomBoundary();
    if (!boundary) return Fail(boundary.error());
    auto segments = prepare(*boundary);
    if (!segments) return Fail(segments.error());
    // The body is shared with the body-source callback, which keeps it alive for as long as the
    // request holds that callback.
    auto body = std::make_shared<formBody>(std::move(*segments), chunkSize_);

    http::Request request;
    request.method = method;
    request.url = url;
    request.SetHeader("Content-Type", "multipart/form-data; boundary=" + *boundary);
    request.bodyLength = static_cast<std::int64_t>(body->Length());
    request.bodySource = [body, progress = progress_](char* buf,
                                                      std::size_t size) -> Result<std::size_t> {
      // Progress counts only file contents, never boundaries or headers, and is reported only
      // after a successful read that carried some of them.
      auto n = body->Read(buf, size);
      if (n && progress) {
        if (std::uint64_t contents = body->TakeFileBytes(); contents > 0) progress(contents);
      }
      return n;
    };
    return client.Do(request);
  }

  std::vector<fieldPart> fields_;
  std::vector<filePart> files_;
  std::size_t chunkSize_ = kUploadChunkSize;
  ProgressObserver progress_;
};

}  // namespace

std::string FilePartHeader(std::string_view fieldName, std::string_view fileName) {
  // The receiver is told the file name with a generic binary content type, whatever the file
  // holds.
  return Sprintf(
      "Content-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n",
      QuoteName(fieldName), QuoteName(fileName));
}

std::unique_ptr<FormUploader> NewFormUploader(std::size_t chunkSize) {
  return std::make_unique<formUploader>(chunkSize);
}

Result<std::string> FormUploaderWrapper::UploadFile(const std::string& endpoint,
                                                    const std::string& fieldName,
                                                    const std::string& path) {
  // Each call makes a fresh uploader with one file part under fieldName and the wrapper's progress
  // observer when one is set.
  auto form = NewFormUploader(kUploadChunkSize);
  if (Status added = form->AddFiles(fieldName, {path}); !added) return Fail(added.error());
  if (progress_) form->SetProgress(progress_);
  auto answer = form->Post(endpoint);
  // Only a failure to get an answer is an error, and it is logged at debug level; an answer of any
  // status returns its body.
  if (!answer) {
    platform::log::Debugf("the upload to %v failed: %v", endpoint, answer.error());
    return Fail(answer.error());
  }
  return std::move(answer->body);
}

}  // namespace norvik::services::uploader
