// Release channels: the risk levels on which apps are published and which
// gateways track, with their names, their JSON form and the reading of a
// channel from text, including the track/risk form such as latest/stable.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/errors/error.h"

namespace norvik::model {

// A small integer with a name. Values outside the table exist (a channel read
// from an older record, an arithmetic mistake); they have no name and every
// operation that needs one fails with "invalid channel - %v".
class Channel {
 public:
  constexpr Channel() = default;
  constexpr explicit Channel(int value) : value_(value) {}

  constexpr int Value() const { return value_; }

  // The channel's name; an unknown value fails with "invalid channel - %v".
  Result<std::string> GetName() const;

  // The name, or the text of GetName's error for an unknown value.
  std::string String() const;

  // Without a "/" in `text`: whether the name equals `text`. Otherwise whether
  // the track/risk reading of `text` gives this channel (a text that cannot be
  // read gives no channel).
  bool Eq(std::string_view text) const;

  // The name as a JSON string; an unknown value fails with GetName's error.
  Result<std::string> MarshalJSON() const;
  // The channel whose JSON token (the name in double quotes, compared byte for
  // byte as it stands in the input) is `raw`; anything else, null included,
  // fails with "invalid channel - %v" filled with the raw token.
  static Result<Channel> UnmarshalJSON(std::string_view raw);

  friend constexpr auto operator<=>(Channel, Channel) = default;

  // In messages a channel prints its name under %v and %s, its number under
  // %d, and model.Channel under %T.
  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "model.Channel"; }

 private:
  int value_ = 0;
};

inline constexpr Channel kNoChannel{0};
inline constexpr Channel kEdge{1};
inline constexpr Channel kBeta{2};
inline constexpr Channel kCandidate{3};
inline constexpr Channel kStable{4};
// What a failed reading of a channel stands for: it equals no channel.
inline constexpr Channel kInvalidChannel{999};

// The channel named exactly `text` (the empty text gives kNoChannel);
// otherwise the track/risk reading: the text split at every "/" must have two
// or three parts, and the first part that is a channel name (the empty part
// names kNoChannel) gives the channel. Failures: "invalid channel - %v" with
// the whole text.
Result<Channel> GetChannel(std::string_view text);

// The names of `channels`, in order; the first unknown value fails.
Result<std::vector<std::string>> ToLabels(const std::vector<Channel>& channels);

// GetChannel of each text, in order; the first failure is returned.
Result<std::vector<Channel>> ToChannels(const std::vector<std::string>& texts);

}  // namespace norvik::model

namespace norvik::platform::record {

// A channel travels as its name. Decoding compares the raw token with the
// channel tokens, so escapes and null are refused; Omit::Empty leaves out the
// empty channel.
template <>
struct Codec<model::Channel> {
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const model::Channel& v);
  static bool Decode(Cursor& c, model::Channel& v);
  static bool IsEmpty(const model::Channel& v) { return v.Value() == 0; }
  static std::string TypeName() { return "model.Channel"; }
};

}  // namespace norvik::platform::record
