// Piecewise reading: a large document has its large outermost arrays left out
// of the indexed document and their elements read from the input a batch at
// a time (see detail::SplitLimits).
#include <cstring>

#include "platform/record_decoding.h"

namespace norvik::platform::record {

// The segment whose stand-in is the array at `c`, if the document is read
// piecewise and it is one.
const Segment* SegmentAt(Cursor& c) {
  const Split* split = c.state->split;
  if (split == nullptr) return nullptr;
  const char* p = c.RawToken().data();
  if (p < split->skeleton.data() || p >= split->skeleton.data() + split->skeleton.size()) {
    return nullptr;
  }
  const auto offset = static_cast<std::size_t>(p - split->skeleton.data());
  auto it = std::partition_point(split->segments.begin(), split->segments.end(),
                                 [&](const Segment& g) { return g.at < offset; });
  return it != split->segments.end() && it->at == offset ? &*it : nullptr;
}

namespace {

// Restores the end of the indexed text when a batch has been read.
class EndGuard {
 public:
  explicit EndGuard(DecodeState& s) : s_(s), end_(s.end) {}
  ~EndGuard() { s_.end = end_; }
  EndGuard(const EndGuard&) = delete;
  EndGuard& operator=(const EndGuard&) = delete;

 private:
  DecodeState& s_;
  const char* end_;
};

}  // namespace

bool ForEachElement(DecodeState& s, od::array& arr, const Segment* segment,
                    bool (*each)(Cursor& child, void* context), void* context) {
  if (segment == nullptr) {
    for (auto r : arr) {
      od::value v;
      if (auto e = std::move(r).get(v)) return SyntaxError(s, e);
      Cursor child(s, v);
      if (!each(child, context)) return false;
    }
    return true;
  }
  // The stand-in is empty; walking it moves the document past it.
  for (auto r : arr) {
    od::value v;
    if (auto e = std::move(r).get(v)) return SyntaxError(s, e);
  }
  Split& split = *s.split;
  if (!split.parser) split.parser = std::make_unique<od::parser>();
  EndGuard guard(s);
  for (std::size_t k = 0; k <= segment->cuts.size(); ++k) {
    const auto [from, to] = segment->Batch(k);
    split.batch.clear();
    split.batch.reserve(to - from + 2 + simdjson::SIMDJSON_PADDING);
    split.batch.append(1, '[').append(split.input.substr(from, to - from)).append(1, ']');
    split.batchFrom = from;
    s.end = split.batch.data() + split.batch.size();
    od::document doc;
    od::array elements;
    if (auto e = split.parser
                     ->iterate(simdjson::padded_string_view(split.batch.data(), split.batch.size(),
                                                            split.batch.capacity()))
                     .get(doc)) {
      return SyntaxError(s, e);
    }
    if (auto e = doc.get_array().get(elements)) return SyntaxError(s, e);
    for (auto r : elements) {
      od::value v;
      if (auto e = std::move(r).get(v)) return SyntaxError(s, e);
      Cursor child(s, v);
      if (!each(child, context)) return false;
    }
  }
  return true;
}

namespace {

// Whether any of the n bytes at p is a control character (below 0x20),
// eight bytes at a time.
bool HasControlCharacter(const char* p, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x = 0;
    std::memcpy(&x, p + i, 8);
    if (((x - kOnes * 0x20) & ~x & kHigh) != 0) return true;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) < 0x20) return true;
  }
  return false;
}

// Finds the outermost arrays of at least limits.array bytes, with their
// element counts and batch cuts. Only a text whose strings all end and hold
// no control characters, with neither control characters but white space
// nor backslashes between tokens, whose brackets pair up within kMaxDepth
// levels and whose arrays have a value between every two commas is read
// piecewise; anything else is left to the whole-document reading, which
// reports the fault as usual (some of these faults it finds before reading
// any value).
bool FindSegments(std::string_view text, const detail::SplitLimits& limits,
                  std::vector<Segment>& found) {
  struct Open {
    char close;
    std::size_t begin;
    std::size_t commas = 0;
    std::size_t lastCut;
    bool sawValue = false;
    std::vector<std::size_t> cuts;
  };
  std::vector<Open> open;
  const char* p = text.data();
  const std::size_t n = text.size();
  auto valueSeen = [&open] {
    if (!open.empty() && open.back().close == ']') open.back().sawValue = true;
  };
  for (std::size_t i = 0; i < n; ++i) {
    switch (p[i]) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        break;
      case '"': {
        valueSeen();
        // A quote after an odd number of backslashes belongs to the text.
        std::size_t from = i + 1;
        for (;;) {
          const void* hit = std::memchr(p + from, '"', n - from);
          if (hit == nullptr) return false;
          const auto q = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
          std::size_t backslashes = 0;
          while (q - backslashes > i + 1 && p[q - 1 - backslashes] == '\\') ++backslashes;
          if (backslashes % 2 == 0) {
            if (HasControlCharacter(p + i + 1, q - i - 1)) return false;
            i = q;
            break;
          }
          from = q + 1;
        }
        break;
      }
      case '[':
      case '{':
        valueSeen();
        if (open.size() > static_cast<std::size_t>(kMaxDepth)) return false;
        open.push_back(Open{p[i] == '[' ? ']' : '}', i, 0, i, false, {}});
        break;
      case ']':
      case '}': {
        if (open.empty() || open.back().close != p[i]) return false;
        Open& o = open.back();
        if (p[i] == ']') {
          if (!o.sawValue && o.commas > 0) return false;
          if (i + 1 - o.begin >= limits.array) {
            Segment g;
            g.begin = o.begin;
            g.end = i + 1;
            g.count = o.commas + (o.sawValue ? 1 : 0);
            g.cuts = std::move(o.cuts);
            found.push_back(std::move(g));
          }
        }
        open.pop_back();
        break;
      }
      case ',':
        if (!open.empty() && open.back().close == ']') {
          Open& o = open.back();
          if (!o.sawValue) return false;
          ++o.commas;
          o.sawValue = false;
          if (i - o.lastCut >= limits.batch) {
            o.cuts.push_back(i);
            o.lastCut = i;
          }
        }
        break;
      case '\\':
        // Never valid between tokens, and simdjson would take the quote
        // after it for an escaped one.
        return false;
      default:
        if (static_cast<unsigned char>(p[i]) < 0x20) return false;
        valueSeen();
        break;
    }
  }
  if (!open.empty()) return false;
  // Arrays were found as they closed, inner ones first: keep the outermost.
  std::sort(found.begin(), found.end(),
            [](const Segment& a, const Segment& b) { return a.begin < b.begin; });
  std::size_t kept = 0;
  std::size_t keptEnd = 0;
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (kept > 0 && found[k].begin < keptEnd) continue;
    keptEnd = found[k].end;
    // A vector moved onto itself is left empty.
    if (k != kept) found[kept] = std::move(found[k]);
    ++kept;
  }
  found.resize(kept);
  return true;
}

// The segments of `text`; none when it is better read whole.
std::vector<Segment> SegmentsOf(std::string_view text, const detail::SplitLimits& limits) {
  std::vector<Segment> found;
  if (text.size() < limits.document) return found;
  // Invalid UTF-8 anywhere fails the whole document, also inside arrays that
  // no field ever reads.
  if (!simdjson::validate_utf8(text.data(), text.size())) return found;
  if (!FindSegments(text, limits, found)) found.clear();
  return found;
}

}  // namespace

// Prepares reading `text` piecewise; false when it is better read whole.
bool PrepareSplit(std::string_view text, const detail::SplitLimits& limits, Split& split) {
  split.segments = SegmentsOf(text, limits);
  if (split.segments.empty()) return false;
  std::size_t removed = 0;
  for (const auto& g : split.segments) removed += g.end - g.begin - 2;
  split.input = text;
  split.skeleton.reserve(text.size() - removed + simdjson::SIMDJSON_PADDING);
  std::size_t from = 0;
  removed = 0;
  for (auto& g : split.segments) {
    split.skeleton.append(text.substr(from, g.begin - from));
    g.at = split.skeleton.size();
    split.skeleton.append("[]");
    removed += g.end - g.begin - 2;
    g.removed = removed;
    from = g.end;
  }
  split.skeleton.append(text.substr(from));
  return true;
}

std::vector<std::string_view> detail::Batches(std::string_view text, const SplitLimits& limits) {
  std::vector<std::string_view> batches;
  for (const auto& g : SegmentsOf(text, limits)) {
    for (std::size_t k = 0; k <= g.cuts.size(); ++k) {
      const auto [from, to] = g.Batch(k);
      batches.push_back(text.substr(from, to - from));
    }
  }
  return batches;
}

}  // namespace norvik::platform::record
