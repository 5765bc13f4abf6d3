/*
 * Finds values stored under sensitive key names in JSON values and formatter trees and replaces
 * each with a marker built from a SHA-256 hash of its canonical JSON text. A key counts as
 * sensitive when it folds to one of the listed names regardless of case; a Redactor can also spare
 * a sensitive key through its filter. Before hashing, values are written with object keys sorted,
 * so equal values give equal markers whatever their key order. A text that is already a marker
 * passes through unchanged. Nesting deeper than kMaxDepth, or a failed digest, yields
 * kUnencodableMarker.
 */
#include "shared/secrets/redactor.h"

#include <openssl/evp.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "platform/ascii.h"
#include "platform/json_writer.h"
#include "shared/errors/error.h"

namespace norvik::shared::secrets {

using platform::FmtValue;
using platform::record::JsonWriter;
using platform::record::kMaxDepth;

namespace {

// Order does not matter because every entry is checked; a name longer than 16 bytes would also
// need the length cap in IsSensitiveName raised.
constexpr std::array<std::string_view, 22> kSensitiveNames = {
    "accesskey",
    "auth-key",
    "authCode",
    "ca",
    "cert",
    "certificate",
    "certificates",
    "cipher-key",
    "connectionString",
    "credentials",
    "gg-certs-base64",
    "gg-certs",
    "headers",
    "mqttpassword",
    "passkey",
    "password",
    "privateKey",
    "psk",
    "pw",
    "sasToken",
    "secret",
    "token",
};

// The key folded to lower-case ASCII when every code point of it folds to an
// ASCII letter or is ASCII; otherwise nothing (no sensitive name can match).
// Besides ASCII only U+212A KELVIN SIGN (k) and U+017F LONG S (s) fold to
// ASCII letters under simple case folding.
std::optional<std::string> FoldToAscii(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  std::size_t i = 0;
  while (i < key.size()) {
    const auto c = static_cast<unsigned char>(key[i]);
    // ASCII bytes are lower-cased one at a time, so "PassWord" becomes "password".
    if (c < 0x80) {
      out.push_back(platform::AsciiLower(static_cast<char>(c)));
      ++i;
      continue;
    }
    utf8proc_int32_t r = 0;
    // utf8proc_iterate decodes one code point and returns its length in bytes, or a value of zero
    // or less for invalid UTF-8; invalid UTF-8 makes the key unmatchable.
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(key.data() + i),
                                    static_cast<utf8proc_ssize_t>(key.size() - i), &r);
    if (n <= 0) return std::nullopt;
    // U+212A takes 3 bytes and U+017F takes 2, and each yields one ASCII letter, so "to", the
    // Kelvin sign and "en" (7 bytes) fold to "token" (5 bytes).
    if (r == 0x212A) {
      out.push_back('k');
    } else if (r == 0x017F) {
      out.push_back('s');
    } else {
      return std::nullopt;
    }
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// Writes two digits per byte, high nibble first: byte 0x3f gives "3f", so a 32-byte SHA-256 digest
// gives 64 characters.
std::string LowerHex(const unsigned char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0xF]);
  }
  return out;
}

// Writes a generic value with object keys in ascending byte order, whatever
// the object's own order, as the marker's JSON text requires.
template <class J>
void WriteSorted(JsonWriter& w, const J& v, int depth) {
  // Writing null and then marking the writer failed makes HashGeneric return kUnencodableMarker
  // instead of hashing a cut-off text.
  if (depth > kMaxDepth) {
    w.Null();
    w.Fail(Error("json: value nested too deeply"));
    return;
  }
  if (v.is_object()) {
    // The pointers refer to keys inside v, which stays unchanged while they are used.
    std::vector<const std::string*> keys;
    keys.reserve(v.size());
    for (const auto& [key, e] : v.items()) {
      (void)e;
      keys.push_back(&key);
    }
    // {"b":1,"a":2} is written as {"a":2,"b":1}, so the same object hashes alike whether it comes
    // from json or ordered_json.
    std::sort(keys.begin(), keys.end(), [](const auto* a, const auto* b) { return *a < *b; });
    w.BeginObject();
    for (const auto* key : keys) {
      // Stops early once a nested write has failed; the result is discarded anyway.
      if (w.failed()) break;
      w.Key(*key);
      WriteSorted(w, v.at(*key), depth + 1);
    }
    w.EndObject();
    return;
  }
  if (v.is_array()) {
    w.BeginArray();
    for (const auto& e : v) {
      if (w.failed()) break;
      WriteSorted(w, e, depth + 1);
    }
    w.EndArray();
    return;
  }
  // Scalars: the plain writer does them.
  if constexpr (std::is_same_v<J, nlohmann::json>) {
    platform::record::WriteJsonValue(w, v);
  } else {
    platform::record::WriteJsonValue(w, nlohmann::json(v));
  }
}

template <class J>
std::string HashGeneric(const J& v) {
  // A string that is already a marker is returned unchanged, so redacting a value twice gives the
  // same marker.
  if (v.is_string() && IsMarker(v.template get_ref<const std::string&>())) {
    return v.template get<std::string>();
  }
  std::string text;
  JsonWriter w(text);
  WriteSorted(w, v, 0);
  // Any write failure, such as nesting deeper than kMaxDepth, gives the fixed unencodable marker.
  if (w.failed()) return std::string(kUnencodableMarker);
  return MarkerOfJsonText(text);
}

// A formatter tree as JSON text, as far as the tree tells it.
void WriteFmt(JsonWriter& w, const FmtValue& v, int depth) {
  if (depth > kMaxDepth) {
    w.Null();
    w.Fail(Error("json: value nested too deeply"));
    return;
  }
  switch (v.kind) {
    case FmtValue::Kind::Nil:
      w.Null();
      return;
    case FmtValue::Kind::String:
      w.String(v.text);
      return;
    case FmtValue::Kind::Int:
      w.Int(v.i);
      return;
    case FmtValue::Kind::Uint:
      w.Uint(v.u);
      return;
    case FmtValue::Kind::Float:
      w.Double(v.f);
      return;
    case FmtValue::Kind::Bool:
      w.Bool(v.b);
      return;
    case FmtValue::Kind::List:
      // A nil list or map is written as null, not as an empty container.
      if (v.isNil) {
        w.Null();
        return;
      }
      w.BeginArray();
      for (const auto& e : v.elems) WriteFmt(w, e, depth + 1);
      w.EndArray();
      return;
    case FmtValue::Kind::Map: {
      if (v.isNil) {
        w.Null();
        return;
      }
      std::vector<std::pair<std::string, std::size_t>> keys;
      keys.reserve(v.keys.size());
      for (std::size_t i = 0; i < v.keys.size(); ++i) {
        // Map keys are turned into text with the default directive and paired with their index, so
        // keys with equal text are ordered by their original position.
        keys.emplace_back(platform::FormatValue(v.keys[i], platform::FmtDirective{}), i);
      }
      std::sort(keys.begin(), keys.end());
      w.BeginObject();
      for (const auto& [key, i] : keys) {
        w.Key(key);
        WriteFmt(w, v.elems[i], depth + 1);
      }
      w.EndObject();
      return;
    }
    case FmtValue::Kind::Record:
      // A record that has a stringer is written as that single string, not field by field.
      if (v.stringer) {
        w.String(*v.stringer);
        return;
      }
      w.BeginObject();
      // Record fields keep their declared order, unsorted.
      for (std::size_t i = 0; i < v.elems.size(); ++i) {
        w.Key(v.fieldNames[i]);
        WriteFmt(w, v.elems[i], depth + 1);
      }
      w.EndObject();
      return;
    case FmtValue::Kind::Custom:
      // Custom values are written as their formatted text.
      w.String(platform::FormatValue(v, platform::FmtDirective{}));
      return;
  }
}

FmtValue RedactFmtAt(const FmtValue& v, int depth) {
  // A subtree beyond the depth limit is replaced by the unencodable marker string.
  if (depth > kMaxDepth) return FmtValue::Str(std::string(kUnencodableMarker));
  switch (v.kind) {
    case FmtValue::Kind::List: {
      FmtValue out = v;
      for (auto& e : out.elems) e = RedactFmtAt(e, depth + 1);
      return out;
    }
    case FmtValue::Kind::Map: {
      FmtValue out = v;
      for (std::size_t i = 0; i < out.elems.size(); ++i) {
        const FmtValue& key = out.keys[i];
        // Only string keys are checked; a sensitive key's value is hashed whole, without
        // descending into it.
        if (key.kind == FmtValue::Kind::String && IsSensitiveName(key.text)) {
          out.elems[i] = FmtValue::Str(HashRedactFmt(out.elems[i]));
        } else {
          out.elems[i] = RedactFmtAt(out.elems[i], depth + 1);
        }
      }
      return out;
    }
    case FmtValue::Kind::Record: {
      FmtValue out = v;
      for (std::size_t i = 0; i < out.elems.size(); ++i) {
        if (IsSensitiveName(out.fieldNames[i])) {
          out.elems[i] = FmtValue::Str(HashRedactFmt(out.elems[i]));
        } else {
          out.elems[i] = RedactFmtAt(out.elems[i], depth + 1);
        }
      }
      return out;
    }
    default:
      // Scalars and custom values are returned as they are; a bare string at the top is not hashed
      // here.
      return v;
  }
}

// Makes a plain generic value of an ordered one for the filter, which takes
// nlohmann::json; nesting is bounded like everywhere else.
nlohmann::json ToPlain(const nlohmann::ordered_json& v, int depth) {
  // Values nested beyond the limit become null.
  if (depth > kMaxDepth) return nullptr;
  if (v.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    // The keys go into a plain json object, which reorders them; hashing sorts keys anyway.
    for (const auto& [key, e] : v.items()) out[key] = ToPlain(e, depth + 1);
    return out;
  }
  if (v.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(ToPlain(e, depth + 1));
    return out;
  }
  return nlohmann::json(v);
}

// A plain value is passed through without a copy; an ordered value is converted into the caller's
// holder, which must outlive the returned reference.
const nlohmann::json& AsPlain(const nlohmann::json& v, nlohmann::json&) { return v; }
const nlohmann::json& AsPlain(const nlohmann::ordered_json& v, nlohmann::json& holder) {
  holder = ToPlain(v, 0);
  return holder;
}

}  // namespace

// ---- names and markers -------------------------------------------------------

std::span<const std::string_view> SensitiveNames() { return kSensitiveNames; }

bool IsSensitiveName(std::string_view key) {
  // The longest name has 16 bytes; a longer key cannot fold to one (the two
  // non-ASCII letters that fold take more bytes than they give).
  if (key.empty() || key.size() > 3 * 16) return false;
  auto folded = FoldToAscii(key);
  if (!folded) return false;
  // The comparison ignores case, so list entries with capitals, such as "authCode", match the
  // lower-cased key "authcode".
  return std::any_of(kSensitiveNames.begin(), kSensitiveNames.end(), [&](std::string_view name) {
    return platform::EqualFoldAscii(name, *folded);
  });
}

// Used to pass values that have already been redacted through unchanged.
bool IsMarker(std::string_view text) { return text.size() > 8 && text.starts_with(kMarkerPrefix); }

std::string MarkerOfJsonText(std::string_view json) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // On a digest failure the unencodable marker is returned; on success, SHA-256 gives 32 bytes,
  // which become 64 hex digits after the prefix.
  if (EVP_Digest(json.data(), json.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    return std::string(kUnencodableMarker);
  }
  return std::string(kMarkerPrefix) + LowerHex(digest.data(), length);
}

std::string HashRedact(std::string_view text) {
  if (IsMarker(text)) return std::string(text);
  std::string json;
  // The text is hashed as a JSON string literal, quotes and escapes included, not as raw bytes.
  platform::record::AppendJsonString(json, text);
  return MarkerOfJsonText(json);
}

std::string HashRedact(const nlohmann::json& value) { return HashGeneric(value); }
std::string HashRedact(const nlohmann::ordered_json& value) { return HashGeneric(value); }

std::string HashRedactFmt(const FmtValue& value) {
  // A string that is already a marker passes through, as in HashGeneric.
  if (value.kind == FmtValue::Kind::String && IsMarker(value.text)) return value.text;
  std::string text;
  JsonWriter w(text);
  WriteFmt(w, value, 0);
  if (w.failed()) return std::string(kUnencodableMarker);
  return MarkerOfJsonText(text);
}

// ---- the redactor ----------------------------------------------------------------

namespace {

template <class J>
J RedactValue(const Redactor& r, const J& v, int depth);

template <class J>
J RedactObjectOf(const Redactor& r, const J& object, int depth) {
  J out = J::object();
  for (const auto& [key, value] : object.items()) {
    nlohmann::json holder;
    // IsSensitiveName runs first, so an ordered value is converted for the filter only under
    // sensitive keys.
    if (IsSensitiveName(key) && r.Redacts(key, AsPlain(value, holder))) {
      // The whole value is replaced, even when it is an object or an array.
      out[key] = HashRedact(value);
    } else if (value.is_object() || value.is_array()) {
      out[key] = RedactValue(r, value, depth + 1);
    } else {
      // Scalars under ordinary keys are kept as they are.
      out[key] = value;
    }
  }
  return out;
}

template <class J>
J RedactListOf(const Redactor& r, const J& list, int depth) {
  J out = J::array();
  for (const auto& e : list) {
    // Scalars in lists are kept; only containers are searched for sensitive keys.
    if (e.is_object() || e.is_array()) {
      out.push_back(RedactValue(r, e, depth + 1));
    } else {
      out.push_back(e);
    }
  }
  return out;
}

template <class J>
J RedactValue(const Redactor& r, const J& v, int depth) {
  if (depth > kMaxDepth) return J(std::string(kUnencodableMarker));
  if (v.is_object()) return RedactObjectOf(r, v, depth);
  if (v.is_array()) return RedactListOf(r, v, depth);
  // Reached only when Redact is given a scalar directly, because the object and list walkers
  // recurse only into containers; such a scalar is hashed.
  return J(HashRedact(v));
}

}  // namespace

bool Redactor::Redacts(std::string_view key, const nlohmann::json& value) const {
  if (!IsSensitiveName(key)) return false;
  // Without a filter every sensitive name is redacted; a filter can spare a key based on its
  // value.
  return !filter_ || filter_(key, value);
}

nlohmann::json Redactor::Redact(const nlohmann::json& value) const {
  return RedactValue(*this, value, 0);
}

nlohmann::ordered_json Redactor::Redact(const nlohmann::ordered_json& value) const {
  return RedactValue(*this, value, 0);
}

nlohmann::json Redactor::RedactObject(const nlohmann::json& object) const {
  // A value that is not an object falls back to Redact.
  if (!object.is_object()) return Redact(object);
  return RedactObjectOf(*this, object, 0);
}

ObjectOfLists Redactor::Redact(const ObjectOfLists& value) const {
  ObjectOfLists out;
  for (const auto& [key, list] : value) {
    // The whole list is made into one JSON array, both for the filter and for the hash.
    const nlohmann::json whole(list);
    if (Redacts(key, whole)) {
      // A redacted key keeps a list that holds only the marker.
      out[key] = {nlohmann::json(HashRedact(whole))};
      continue;
    }
    auto& copy = out[key];
    copy.reserve(list.size());
    for (const auto& e : list) {
      // Elements sit one level below the top, so the recursion starts at depth 1.
      copy.push_back(e.is_object() || e.is_array() ? RedactValue(*this, e, 1) : e);
    }
  }
  return out;
}

Error Redactor::RedactStructError(const Error& cause) {
  return errors::Newf("couldn't redact struct: %v", cause);
}

Result<std::string> Redactor::RedactJsonText(std::string_view json) const {
  nlohmann::json parsed;
  try {
    // parse throws on malformed text; the exception's message becomes the wrapped cause.
    parsed = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    return Fail(RedactStructError(Error(e.what())));
  }
  if (!parsed.is_object()) {
    // The kind of the top-level value is named in the error text.
    const char* kind = parsed.is_array()     ? "array"
                       : parsed.is_string()  ? "string"
                       : parsed.is_boolean() ? "bool"
                       : parsed.is_null()    ? "null"
                                             : "number";
    return Fail(RedactStructError(errors::Errorf(
        "json: cannot unmarshal %s into Go value of type map[string]interface {}", kind)));
  }
  // Encoding the redacted object can still fail, and that error is wrapped the same way.
  auto redacted = platform::record::TryToJson(RedactObjectOf(*this, parsed, 0));
  if (!redacted) return Fail(RedactStructError(redacted.error()));
  return *redacted;
}

Redactor NewRedactor() {
  // This filter always agrees, so every sensitive name is redacted.
  return Redactor([](std::string_view, const nlohmann::json&) { return true; });
}

nlohmann::json Redact(const nlohmann::json& value) { return NewRedactor().Redact(value); }
nlohmann::ordered_json Redact(const nlohmann::ordered_json& value) {
  return NewRedactor().Redact(value);
}
ObjectOfLists Redact(const ObjectOfLists& value) { return NewRedactor().Redact(value); }

// ---- records in messages -----------------------------------------------------------

std::string MakeVerb(const platform::FmtDirective& d) {
  // Rebuilds the directive as verb text without width or precision, flags in a fixed order: plus
  // with 'v' gives "%+v".
  std::string out = "%";
  if (d.minus) out.push_back('-');
  if (d.plus) out.push_back('+');
  if (d.sharp) out.push_back('#');
  if (d.space) out.push_back(' ');
  if (d.zero) out.push_back('0');
  out.push_back(d.verb);
  return out;
}

std::string FormatFields(const platform::FmtDirective& d, std::string_view typeName,
                         const std::vector<StructField>& fields) {
  platform::FmtDirective each = d;
  // Width and precision are dropped for each field, so they do not pad every field.
  each.width = -1;
  each.precision = -1;
  // %v gives {1 2}, %+v gives {A:1 B:2}, and %#v gives T{A:1, B:2}, where T is typeName.
  const bool names = d.verb == 'v' && (d.plus || d.sharp);
  std::string out;
  if (d.sharp && d.verb == 'v') out += typeName;
  out += "{";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (names) out += fields[i].name + ":";
    out += platform::FormatValue(fields[i].value, each);
    if (i + 1 < fields.size()) {
      if (d.sharp) out += ",";
      out += " ";
    }
  }
  out += "}";
  return out;
}

// Starts the depth count at zero.
FmtValue RedactFmt(const FmtValue& value) { return RedactFmtAt(value, 0); }

}  // namespace norvik::shared::secrets
