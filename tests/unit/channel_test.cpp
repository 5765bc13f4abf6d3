/*
 * Tests the Channel value type: the names of its five constants, how GetChannel reads plain and
 * slash-separated text, Eq, and the batch conversions ToLabels and ToChannels. It also tests JSON
 * reading and writing, both directly and as a field of a record, and formatting through Sprintf.
 * Every failure carries the message "invalid channel - " followed by the offending value or text.
 */
#include "model/channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::model {
namespace {

using platform::Sprintf;

TEST(ChannelTest, NamesAndValues) {
  // Covers all five constants. Each name must round-trip through GetChannel, and kNoChannel's name
  // is the empty string.
  const std::vector<std::pair<Channel, std::string>> table = {{kNoChannel, ""},
                                                              {kEdge, "edge"},
                                                              {kBeta, "beta"},
                                                              {kCandidate, "candidate"},
                                                              {kStable, "stable"}};
  for (const auto& [channel, name] : table) {
    SCOPED_TRACE(name);
    auto got = channel.GetName();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, name);
    EXPECT_EQ(channel.String(), name);
    auto back = GetChannel(name);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, channel);
  }
  // The numeric values are fixed: edge is 1 and stable is 4, and the format test below shows beta
  // as 2.
  EXPECT_EQ(kEdge.Value(), 1);
  EXPECT_EQ(kStable.Value(), 4);
}

TEST(ChannelTest, UnknownValueHasNoName) {
  // A value outside the constants has no name. The error's Message fills in the value while Type
  // keeps the unfilled pattern, and String falls back to the message, negative values included.
  auto name = Channel(7).GetName();
  ASSERT_FALSE(name.has_value());
  EXPECT_EQ(name.error().Message(), "invalid channel - 7");
  EXPECT_EQ(name.error().Type(), "invalid channel - %v");
  EXPECT_EQ(Channel(7).String(), "invalid channel - 7");
  EXPECT_EQ(Channel(-1).String(), "invalid channel - -1");
}

TEST(ChannelTest, GetChannelReadsTrackAndRisk) {
  struct Case {
    std::string text;
    std::optional<Channel> want;  // nullopt: fails with the whole text
  };
  // The text is split on '/' into at most three parts, and the first part that names a channel is
  // taken. So "latest/edge/hotfix" gives edge. "latest/stable/x/y" fails for having four parts,
  // even though one of them names a channel, and "a/b/c" fails because none does.
  const Case cases[] = {
      {"candidate", kCandidate},
      {"latest/stable", kStable},
      {"latest/edge/hotfix", kEdge},
      {"stable/latest", kStable},  // the first part that names a channel wins
      {"beta/edge", kBeta},
      {"latest/", kNoChannel},  // the empty part names the empty channel
      {"/edge", kNoChannel},    // ... wherever it stands first
      {"", kNoChannel},
      {"latest", std::nullopt},
      {"Stable", std::nullopt},  // names compare exactly
      {"a/b/c/d", std::nullopt},
      {"latest/stable/x/y", std::nullopt},
      {"latest/nightly", std::nullopt},
      {"a/b/c", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = GetChannel(c.text);
    if (c.want) {
      ASSERT_TRUE(got.has_value()) << got.error().Message();
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.has_value());
      // The message quotes the whole input, not the part that failed.
      EXPECT_EQ(got.error().Message(), "invalid channel - " + c.text);
    }
  }
}

TEST(ChannelTest, Eq) {
  // Eq reads its text by the GetChannel rules and compares the results, so "latest/beta" equals
  // kBeta.
  EXPECT_TRUE(kBeta.Eq("beta"));
  EXPECT_TRUE(kBeta.Eq("latest/beta"));
  EXPECT_FALSE(kBeta.Eq("Beta"));
  EXPECT_FALSE(kBeta.Eq("edge"));
  EXPECT_FALSE(kBeta.Eq("latest/edge"));
  EXPECT_TRUE(kNoChannel.Eq(""));
  EXPECT_TRUE(kNoChannel.Eq("latest/"));
  // A text that cannot be read equals no channel.
  for (const Channel c : {kNoChannel, kEdge, kBeta, kCandidate, kStable}) {
    EXPECT_FALSE(c.Eq("a/b")) << c.Value();
  }
  EXPECT_FALSE(kBeta.Eq("a/b/c/d"));
  // An unknown value equals no name.
  EXPECT_FALSE(Channel(7).Eq(""));
}

TEST(ChannelTest, LabelsAndChannels) {
  // Both conversions stop at the first bad element: the error names 9, not the later 8, and
  // "nightly", not the later four-part text. An empty input succeeds with an empty result.
  auto labels = ToLabels({kStable, kNoChannel, kEdge});
  ASSERT_TRUE(labels.has_value());
  EXPECT_EQ(*labels, (std::vector<std::string>{"stable", "", "edge"}));

  auto bad = ToLabels({kStable, Channel(9), Channel(8)});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Message(), "invalid channel - 9");

  auto channels = ToChannels({"beta", "latest/candidate", ""});
  ASSERT_TRUE(channels.has_value());
  EXPECT_EQ(*channels, (std::vector<Channel>{kBeta, kCandidate, kNoChannel}));

  auto failed = ToChannels({"beta", "nightly", "x/y/z/w"});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Message(), "invalid channel - nightly");

  EXPECT_TRUE(ToLabels({}).value().empty());
  EXPECT_TRUE(ToChannels({}).value().empty());
}

// A wire record carrying a channel, as app statuses do.
struct Holder {
  Channel Chan;
  // This field is marked Omit::Empty, so kNoChannel leaves the "other" key out of the written
  // JSON.
  Channel Other;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Holder";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Channel", "channel", &Holder::Chan),
      platform::record::F("Other", "other", &Holder::Other, platform::record::Omit::Empty)};
};

// Reading takes the raw JSON token, and only a quoted channel name is accepted. Null, numbers,
// escaped text and the track/risk form all fail, and the message shows the token as written,
// quotes included.
TEST(ChannelTest, JsonReadsRawTokens) {
  struct Case {
    std::string json;
    std::optional<Channel> want;
    std::string error;
  };
  const Case cases[] = {
      {R"("stable")", kStable, ""},
      {R"("")", kNoChannel, ""},
      {R"("nightly")", std::nullopt, R"(invalid channel - "nightly")"},
      {"null", std::nullopt, "invalid channel - null"},
      {"1", std::nullopt, "invalid channel - 1"},
      {R"("\u0065dge")", std::nullopt, R"(invalid channel - "\u0065dge")"},  // bytes, not text
      {R"("latest/stable")", std::nullopt, R"(invalid channel - "latest/stable")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The three paths (direct, through FromJson, and as a record field) must agree. A field's
    // failure passes up with the channel's own message unchanged.
    auto direct = Channel::UnmarshalJSON(c.json);
    auto decoded = platform::record::FromJson<Channel>(c.json);
    auto inRecord = platform::record::FromJson<Holder>(R"({"channel": )" + c.json + "}");
    if (c.want) {
      ASSERT_TRUE(direct.has_value());
      EXPECT_EQ(*direct, *c.want);
      ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
      EXPECT_EQ(*decoded, *c.want);
      ASSERT_TRUE(inRecord.has_value()) << inRecord.error().Message();
      EXPECT_EQ(inRecord->Chan, *c.want);
    } else {
      ASSERT_FALSE(direct.has_value());
      EXPECT_EQ(direct.error().Message(), c.error);
      ASSERT_FALSE(decoded.has_value());
      EXPECT_EQ(decoded.error().Message(), c.error);
      ASSERT_FALSE(inRecord.has_value());
      EXPECT_EQ(inRecord.error().Message(), c.error);
    }
  }
}

TEST(ChannelTest, JsonWritesNames) {
  // Writing gives the quoted name, or "" for kNoChannel. An unknown value fails instead.
  EXPECT_EQ(kCandidate.MarshalJSON().value(), R"("candidate")");
  EXPECT_EQ(kNoChannel.MarshalJSON().value(), R"("")");
  auto bad = Channel(7).MarshalJSON();
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Message(), "invalid channel - 7");

  EXPECT_EQ(platform::record::TryToJson(Holder{kEdge, kNoChannel}).value(),
            R"({"channel":"edge"})");
  EXPECT_EQ(platform::record::TryToJson(Holder{kEdge, kBeta}).value(),
            R"({"channel":"edge","other":"beta"})");
  // One unwritable field fails the whole record with that field's message.
  auto failed = platform::record::TryToJson(Holder{Channel(7), kBeta});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Message(), "invalid channel - 7");

  // Round trip through a record.
  auto back = platform::record::FromJson<Holder>(R"({"channel":"beta","other":"stable"})");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(platform::record::TryToJson(*back).value(), R"({"channel":"beta","other":"stable"})");
}

TEST(ChannelTest, Messages) {
  // %v and %s give the name, %d the numeric value, and %T the type as "model.Channel". An unknown
  // value formats as its error message, and a vector as space-separated names in brackets.
  EXPECT_EQ(Sprintf("%v|%s|%d|%T", kBeta, kBeta, kBeta, kBeta), "beta|beta|2|model.Channel");
  EXPECT_EQ(Sprintf("%v", Channel(7)), "invalid channel - 7");
  EXPECT_EQ(Sprintf("%v", std::vector<Channel>{kEdge, kStable}), "[edge stable]");
}

}  // namespace
}  // namespace norvik::model
