// The configuration values and what every format's reader shares; the readers
// themselves are in one source per format (see config_format.h).
#include "platform/config_readers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/config_format.h"

namespace norvik::platform {

// ---- shared by the readers ---------------------------------------------------

Error detail::TooDeep(std::string_view format) {
  // Example: "json: values nest deeper than 64 levels".
  return Errorf("%s: values nest deeper than %d levels", format, kMaxConfigDepth);
}

Error detail::TooMany(std::string_view format) {
  return Errorf("%s: more than %d values", format, static_cast<std::int64_t>(kMaxConfigValues));
}

// Integral text is tried with strtoll in base 10. It becomes an Int only if nothing overflowed
// (errno stays 0) and every character was consumed. Otherwise strtod decides and trailing
// characters are ignored. For example, "99999999999999999999" becomes a Float, and integral
// "12abc" becomes 12.0.
ConfigValue detail::NumberFromText(const std::string& text, bool integral) {
  if (integral) {
    // strtoll sets errno only on failure, so a stale value must be cleared first.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno == 0 && end == text.c_str() + text.size()) return ConfigValue(std::int64_t{v});
  }
  return ConfigValue(std::strtod(text.c_str(), nullptr));
}

// Accepts "\n", "\r" and "\r\n" as one break each. For example, "a\r\nb\rc" yields a, b, c, and
// "a\n\nb" yields a, "", b. A final break yields no empty last line, and empty text yields none at
// all. number_ is the 1-based number of the line just returned.
bool detail::Lines::Next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  std::size_t end = text_.find_first_of("\r\n", pos_);
  if (end == std::string_view::npos) end = text_.size();
  line = text_.substr(pos_, end - pos_);
  pos_ = end;
  if (pos_ < text_.size() && text_[pos_] == '\r') {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  } else if (pos_ < text_.size()) {
    ++pos_;
  }
  ++number_;
  return true;
}

Status detail::PutEntry(ConfigEntries& out, std::string_view key, ConfigValue value,
                        std::string_view format) {
  // The count is checked before inserting. Once the map is full, even replacing an existing key
  // fails.
  if (out.size() >= kMaxConfigValues) return Fail(TooMany(format));
  out.insert_or_assign(ConfigKey(key), std::move(value));
  return {};
}

namespace {

// Passes reader errors through unchanged. A document that reads as null gives no entries, and any
// other top level that is not a map is refused.
Result<ConfigEntries> FlattenDocument(Result<ConfigValue> doc, std::string_view format) {
  if (!doc) return Fail(doc.error());
  if (doc->IsNull()) return ConfigEntries{};
  if (doc->kind() != ConfigValue::Kind::Map) {
    return Failf("%s: the top level must be an object of keys and values", format);
  }
  ConfigEntries out;
  if (auto st = detail::FlattenConfig(*doc, "", out); !st) return Fail(st.error());
  return out;
}

}  // namespace

ConfigValue ConfigValue::List(std::vector<ConfigValue> items) {
  ConfigValue v;
  v.kind_ = Kind::List;
  v.items_ = std::move(items);
  return v;
}

ConfigValue ConfigValue::Map(Members members) {
  ConfigValue v;
  v.kind_ = Kind::Map;
  v.members_ = std::move(members);
  return v;
}

// Builds the tree that FormatValue prints. Map members are sorted through pointers, so the members
// themselves stay in their stored order. stable_sort keeps equal names in that order.
FmtValue ConfigValue::ToFmtValue() const {
  switch (kind_) {
    case Kind::Null:
      return FmtValue::Nil();
    case Kind::Bool:
      return FmtValue::Bool(bool_);
    case Kind::Int:
      return FmtValue::Int(int_);
    case Kind::Float:
      return FmtValue::Float(float_);
    case Kind::String:
      return FmtValue::Str(text_);
    case Kind::List: {
      std::vector<FmtValue> elems;
      elems.reserve(items_.size());
      for (const auto& e : items_) elems.push_back(e.ToFmtValue());
      return FmtValue::List("[]interface {}", std::move(elems));
    }
    case Kind::Map: {
      // Sorted by key, as every map prints.
      std::vector<const std::pair<std::string, ConfigValue>*> sorted;
      sorted.reserve(members_.size());
      for (const auto& m : members_) sorted.push_back(&m);
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const auto* a, const auto* b) { return a->first < b->first; });
      std::vector<FmtValue> keys;
      std::vector<FmtValue> elems;
      for (const auto* m : sorted) {
        keys.push_back(FmtValue::Str(m->first));
        elems.push_back(m->second.ToFmtValue());
      }
      return FmtValue::Map("map[string]interface {}", std::move(keys), std::move(elems));
    }
  }
  return FmtValue::Nil();
}

std::string ConfigValue::ToString() const {
  // A String is returned as its text directly, and every other kind is printed through
  // FormatValue.
  if (kind_ == Kind::String) return text_;
  return FormatValue(ToFmtValue(), FmtDirective{});
}

bool ConfigValue::ToBool() const {
  switch (kind_) {
    case Kind::Bool:
      return bool_;
    case Kind::Int:
      return int_ != 0;
    case Kind::Float:
      // NaN != 0 is true, so NaN needs its own check to count as false.
      return float_ != 0 && !std::isnan(float_);
    case Kind::String:
      // Matches exactly. "yes", "on" and " true" all give false.
      return text_ == "true" || text_ == "1" || text_ == "t" || text_ == "T" || text_ == "TRUE" ||
             text_ == "True";
    default:
      return false;
  }
}

// ---- formats -------------------------------------------------------------------

const std::vector<std::string_view>& ConfigExtensions() {
  // The order decides the search: in one directory, name.json wins over name.yaml.
  static const std::vector<std::string_view> extensions = {"json",       "toml",   "yaml", "yml",
                                                           "properties", "props",  "prop", "hcl",
                                                           "tfvars",     "dotenv", "env",  "ini"};
  return extensions;
}

std::optional<ConfigFormat> ConfigFormatForExtension(std::string_view extension) {
  // Lower-cased first, so "JSON" and "Yml" match. An empty extension matches nothing.
  std::string ext = ConfigKey(extension);
  if (ext == "json") return ConfigFormat::Json;
  if (ext == "toml") return ConfigFormat::Toml;
  if (ext == "yaml" || ext == "yml") return ConfigFormat::Yaml;
  if (ext == "properties" || ext == "props" || ext == "prop") return ConfigFormat::Properties;
  if (ext == "hcl" || ext == "tfvars") return ConfigFormat::Hcl;
  if (ext == "dotenv" || ext == "env") return ConfigFormat::Dotenv;
  if (ext == "ini") return ConfigFormat::Ini;
  return std::nullopt;
}

std::string ConfigKey(std::string_view key) { return ToLowerAscii(key); }

// Non-map values, lists included, are stored whole under their dotted key, while maps are
// expanded. For example, {"output": {"json": true}} gives "output.json". An empty map adds no
// entry. Keys differing only in case collide, and the later one wins. These errors carry no format
// prefix.
Status detail::FlattenConfig(const ConfigValue& value, const std::string& prefix,
                             ConfigEntries& out) {
  // The recursion is bounded by the same depth limit as the readers'.
  struct Walker {
    ConfigEntries& out;
    Status Walk(const ConfigValue& v, const std::string& key, int depth) {
      if (depth > kMaxConfigDepth)
        return Failf("values nest deeper than %d levels", kMaxConfigDepth);
      if (v.kind() != ConfigValue::Kind::Map) {
        if (out.size() >= kMaxConfigValues) {
          return Failf("more than %d values", static_cast<std::int64_t>(kMaxConfigValues));
        }
        out.insert_or_assign(ConfigKey(key), v);
        return {};
      }
      for (const auto& [name, member] : v.MembersOf()) {
        // With an empty prefix, top-level names are used without a leading dot.
        std::string sub = key.empty() ? name : key + "." + name;
        if (auto st = Walk(member, sub, depth + 1); !st) return st;
      }
      return {};
    }
  };
  Walker walker{out};
  return walker.Walk(value, prefix, 0);
}

Result<ConfigEntries> ParseConfig(ConfigFormat format, std::string_view text) {
  // Every reader relies on this bound of 1 MiB (1048576 bytes).
  if (text.size() > kMaxConfigBytes) {
    return Failf("the file is larger than %d bytes", static_cast<std::int64_t>(kMaxConfigBytes));
  }
  // JSON, TOML and YAML yield a tree that must be flattened. The other readers return flat entries
  // themselves.
  switch (format) {
    case ConfigFormat::Json:
      return FlattenDocument(detail::ParseJsonDocument(text), "json");
    case ConfigFormat::Toml:
      return FlattenDocument(detail::ParseTomlDocument(text), "toml");
    case ConfigFormat::Yaml:
      return FlattenDocument(detail::ParseYamlDocument(text), "yaml");
    case ConfigFormat::Properties:
      return detail::ParseProperties(text);
    case ConfigFormat::Hcl:
      return detail::ParseHcl(text);
    case ConfigFormat::Dotenv:
      return detail::ParseDotenv(text);
    case ConfigFormat::Ini:
      return detail::ParseIni(text);
  }
  return Fail("unknown configuration format");
}

}  // namespace norvik::platform
