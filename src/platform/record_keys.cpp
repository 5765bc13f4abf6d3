// Key matching: which field of a record an object key fills (the exact key
// first, then the key without regard to case), and records decoded through
// their tables.
#include <bitset>
#include <cstring>

#include "platform/record_decoding.h"

namespace norvik::platform::record {

namespace {

// Whether a raw key is exactly `declared`, which needs no escaping: compared
// in place, without looking for the end of the key first.
bool RawKeyIs(const DecodeState& s, const char* raw, std::string_view declared) {
  return static_cast<std::size_t>(s.end - raw) > declared.size() && raw[declared.size()] == '"' &&
         std::memcmp(raw, declared.data(), declared.size()) == 0;
}

constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

std::size_t FindExact(const RecordTable& t, std::string_view key) {
  for (std::size_t i = 0; i < t.count; ++i) {
    if (t.fields[i].key == key) return i;
  }
  return kNoField;
}

char AsciiLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }

// Folds a key for comparison with the (ASCII) declared keys: ASCII letters to
// lower case, U+212A KELVIN SIGN to k and U+017F LONG S to s. Any other
// non-ASCII character cannot match a declared key: returns false.
bool FoldKey(std::string_view key, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c < 0x80) {
      out.push_back(AsciiLower(static_cast<char>(c)));
    } else if (c == 0xE2 && key.size() - i >= 3 && static_cast<unsigned char>(key[i + 1]) == 0x84 &&
               static_cast<unsigned char>(key[i + 2]) == 0xAA) {
      out.push_back('k');
      i += 2;
    } else if (c == 0xC5 && key.size() - i >= 2 && static_cast<unsigned char>(key[i + 1]) == 0xBF) {
      out.push_back('s');
      i += 1;
    } else {
      return false;
    }
  }
  return true;
}

bool EqualFoldAscii(std::string_view folded, std::string_view declared) {
  if (folded.size() != declared.size()) return false;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (folded[i] != AsciiLower(declared[i])) return false;
  }
  return true;
}

std::size_t FindFolded(DecodeState& s, const RecordTable& t, std::string_view key) {
  if (!FoldKey(key, s.foldScratch)) return kNoField;
  for (std::size_t i = 0; i < t.count; ++i) {
    if (EqualFoldAscii(s.foldScratch, t.fields[i].key)) return i;
  }
  return kNoField;
}

// Matches the key of `f` to a field of `t`: exactly (`exact` set) or, failing
// that, without regard to case. Services write keys in the order records
// declare them, so the field after the last exact match is tried first, in
// place.
bool MatchKey(DecodeState& s, od::field& f, const RecordTable& t, std::size_t hint,
              std::size_t& index, bool& exact) {
  const char* raw = f.key().raw();
  if (hint < t.count && RawKeyIs(s, raw, t.fields[hint].key)) {
    index = hint;
    exact = true;
    return true;
  }
  std::string_view key;
  if (!StringAt(s, raw, key, s.keyScratch)) return false;
  index = FindExact(t, key);
  exact = index != kNoField;
  if (!exact) index = FindFolded(s, t, key);
  return true;
}

using FieldBits = std::bitset<kMaxRecordFields>;

// Walks the whole object once, noting which fields have their exact key in
// it, and rewinds it.
bool ScanExactKeys(DecodeState& s, od::object& obj, const RecordTable& t, FieldBits& present) {
  bool empty = false;
  if (auto e = obj.reset().get(empty)) return SyntaxError(s, e);
  std::size_t hint = 0;
  for (auto r : obj) {
    od::field f;
    if (auto e = std::move(r).get(f)) return SyntaxError(s, e);
    std::size_t i = kNoField;
    bool exact = false;
    if (!MatchKey(s, f, t, hint, i, exact)) return false;
    if (exact) {
      present.set(i);
      hint = i + 1;
    }
  }
  if (auto e = obj.reset().get(empty)) return SyntaxError(s, e);
  return true;
}

bool AddPath(DecodeState& s, const RecordTable& t, std::size_t i) {
  if (s.failure == Failure::Type) {
    std::string key(t.fields[i].key);
    s.path = s.path.empty() ? key : key + "." + s.path;
    s.record = std::string(t.name);
  }
  return false;
}

}  // namespace

// Matches each key to a field: the exact key, else a case-folded one. A folded
// key must lose to the field's exact key wherever that stands in the object,
// so the first folded match of a field whose exact key has not been seen yet
// walks the object once to learn which exact keys it holds, then resumes
// where it was. Objects without case variants are walked once; one with them
// at most twice (the extra walk skips values, it does not decode them), so the
// cost stays within the nesting depth of the record types times the input.
bool ReadRecord(Cursor& c, const RecordTable& t, void* target) {
  DecodeState& s = *c.state;
  od::object obj;
  if (auto e = c.Visit([](auto& v) { return v.get_object(); }).get(obj)) {
    return Mismatch(c, e, [&t] { return std::string(t.package) + "." + std::string(t.name); });
  }
  if (!Enter(s)) return false;
  FieldBits seenExact;
  FieldBits presentExact;
  bool scanned = false;
  std::size_t hint = 0;
  std::size_t resumeAt = 0;  // fields before this index were handled before a rescan
  for (;;) {
    bool rescanned = false;
    std::size_t index = 0;
    for (auto r : obj) {
      od::field f;
      if (auto e = std::move(r).get(f)) return SyntaxError(s, e);
      if (index++ < resumeAt) continue;
      std::size_t i = kNoField;
      bool exact = false;
      if (!MatchKey(s, f, t, hint, i, exact)) return false;
      if (i == kNoField) continue;
      if (exact) {
        seenExact.set(i);
        hint = i + 1;
      } else {
        if (!scanned && !seenExact.test(i)) {
          if (!ScanExactKeys(s, obj, t, presentExact)) return false;
          scanned = true;
          resumeAt = index - 1;
          rescanned = true;
          break;
        }
        if (scanned ? presentExact.test(i) : seenExact.test(i)) continue;
      }
      Cursor child(s, f.value());
      if (!t.fields[i].decode(child, target)) return AddPath(s, t, i);
    }
    if (!rescanned) break;
  }
  Leave(s);
  return true;
}

}  // namespace norvik::platform::record
