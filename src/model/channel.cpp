/*
 * Maps release channels between their numbers, names and quoted JSON tokens through one table, and
 * reads channel texts written as slash-separated tracks. GetChannel accepts a bare name, or else a
 * two- or three-part track in which the first part that names a channel decides. Eq and ToChannels
 * build on GetChannel. Names are written as JSON strings, and decoding accepts only a token that
 * exactly matches a table entry, such as "beta" in quotes for 2. The Codec functions join these to
 * the record encoder.
 */
#include "model/channel.h"

#include <array>
#include <cstddef>

#include "platform/json_writer.h"
#include "shared/errors/error.h"

namespace norvik::model {

namespace {

using shared::errors::Newf;

constexpr std::string_view kInvalidChannelFormat = "invalid channel - %v";

struct ChannelEntry {
  int value;
  std::string_view name;
  std::string_view token;  // the name as a JSON token, quotes included
};

// The one list of channels; the name, value and token look-ups below all
// read it.
constexpr std::array<ChannelEntry, 5> kChannels{{
    {0, "", R"("")"},
    {1, "edge", R"("edge")"},
    {2, "beta", R"("beta")"},
    {3, "candidate", R"("candidate")"},
    {4, "stable", R"("stable")"},
}};

const ChannelEntry* ByValue(int value) {
  for (const auto& e : kChannels) {
    if (e.value == value) return &e;
  }
  return nullptr;
}

const ChannelEntry* ByName(std::string_view name) {
  for (const auto& e : kChannels) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

const ChannelEntry* ByToken(std::string_view token) {
  for (const auto& e : kChannels) {
    if (e.token == token) return &e;
  }
  return nullptr;
}

// Reads latest/stable, stable/latest, latest/edge/hotfix: two or three parts,
// the first part that names a channel wins.
Result<Channel> getChannelFromRisk(std::string_view text) {
  // The track holds at most three parts.
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = text.find('/', start);
    const std::string_view part = text.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Checked before storing, so "a/b/c/d" fails when its fourth part is reached.
    if (count == parts.size()) return Fail(Newf(kInvalidChannelFormat, text));
    parts[count++] = part;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // A single part such as "latest" fails.
  if (count < 2) return Fail(Newf(kInvalidChannelFormat, text));
  for (std::size_t i = 0; i < count; ++i) {
    // "latest/stable" and "stable/edge" both give stable, value 4.
    if (const auto* e = ByName(parts[i])) return Channel(e->value);
  }
  return Fail(Newf(kInvalidChannelFormat, text));
}

}  // namespace

Result<std::string> Channel::GetName() const {
  const auto* e = ByValue(value_);
  // A value missing from the table fails with the number in the message.
  if (e == nullptr) return Fail(Newf(kInvalidChannelFormat, value_));
  return std::string(e->name);
}

std::string Channel::String() const {
  auto name = GetName();
  // Gives the error message instead of a name, for example "invalid channel - 9".
  if (!name) return name.error().Message();
  return *name;
}

bool Channel::Eq(std::string_view text) const {
  // Text without a slash is compared exactly with this channel's own name. A track is parsed
  // first, and one that cannot be read is compared as kInvalidChannel.
  if (text.find('/') == std::string_view::npos) {
    const auto* e = ByValue(value_);
    return e != nullptr && e->name == text;
  }
  auto parsed = getChannelFromRisk(text);
  return (parsed ? *parsed : kInvalidChannel) == *this;
}

Result<std::string> Channel::MarshalJSON() const {
  auto name = GetName();
  if (!name) return Fail(name.error());
  std::string out;
  platform::record::AppendJsonString(out, *name);
  return out;
}

Result<Channel> Channel::UnmarshalJSON(std::string_view raw) {
  const auto* e = ByToken(raw);
  if (e == nullptr) return Fail(Newf(kInvalidChannelFormat, raw));
  return Channel(e->value);
}

platform::FmtValue Channel::ToFmtValue() const {
  // Printed as an integer of the channel type, with String() attached as its stringer.
  platform::FmtValue out = platform::FmtValue::Int(value_, FmtTypeName());
  out.stringer = String();
  return out;
}

Result<Channel> GetChannel(std::string_view text) {
  if (const auto* e = ByName(text)) return Channel(e->value);
  return getChannelFromRisk(text);
}

Result<std::vector<std::string>> ToLabels(const std::vector<Channel>& channels) {
  std::vector<std::string> out;
  out.reserve(channels.size());
  // The first value without a name fails the whole conversion.
  for (const Channel c : channels) {
    auto name = c.GetName();
    if (!name) return Fail(name.error());
    out.push_back(std::move(*name));
  }
  return out;
}

Result<std::vector<Channel>> ToChannels(const std::vector<std::string>& texts) {
  std::vector<Channel> out;
  out.reserve(texts.size());
  for (const auto& text : texts) {
    auto c = GetChannel(text);
    if (!c) return Fail(c.error());
    out.push_back(*c);
  }
  return out;
}

}  // namespace norvik::model

namespace norvik::platform::record {

void Codec<model::Channel>::Encode(JsonWriter& w, const model::Channel& v) {
  auto name = v.GetName();
  // For an unknown value, a null is written and the failure is recorded on the writer.
  if (!name) {
    w.Null();
    w.Fail(name.error());
    return;
  }
  w.String(*name);
}

bool Codec<model::Channel>::Decode(Cursor& c, model::Channel& v) {
  std::string_view raw;
  // Decoding matches the raw token, quotes included, against the table.
  if (!ReadRawJson(c, raw)) return false;
  auto parsed = model::Channel::UnmarshalJSON(raw);
  if (!parsed) return FailDecode(c, parsed.error());
  v = *parsed;
  return true;
}

}  // namespace norvik::platform::record
