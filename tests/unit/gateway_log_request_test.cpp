#include "model/gateway_log_request.h"

#include <gtest/gtest.h>

#include "marshal/gateway_log_request.h"
#include "platform/format.h"
#include "platform/record.h"

namespace norvik::model {
namespace {

using platform::record::FromJson;
using platform::record::ToJson;

TEST(GatewayLogRequestTest, TypeNumbers) {
  struct Case {
    const char* text;
    int number;
  };
  const Case cases[] = {
      {"last100", 1}, {"lastHour", 2}, {"all", 3},      {"", 0},
      {"All", 0},     {"lasthour", 0}, {"last100 ", 0}, {"requested", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GatewayLogRequestType type{std::string(c.text)};
    EXPECT_EQ(type.Int(), c.number);
    EXPECT_EQ(type.Valid(), c.number > 0);
  }
  EXPECT_EQ(kGatewayLogRequestTypeLastHour.Int(), 2);
}

TEST(GatewayLogRequestTest, StatusNumbers) {
  struct Case {
    const char* text;
    int number;
  };
  const Case cases[] = {
      {"requested", 1}, {"ready", 2}, {"error", 3}, {"", 0}, {"Ready", 0}, {"all", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GatewayLogRequestStatus status{std::string(c.text)};
    EXPECT_EQ(status.Int(), c.number);
    EXPECT_EQ(status.Valid(), c.number > 0);
  }
}

TEST(GatewayLogRequestTest, NamedValuesInMessages) {
  EXPECT_EQ(platform::Sprintf("%v %s %q", kGatewayLogRequestTypeAll, kGatewayLogRequestStatusReady,
                              kGatewayLogRequestTypeLast100),
            "all ready \"last100\"");
  EXPECT_EQ(platform::Sprintf("%T", kGatewayLogRequestStatusError),
            "model.GatewayLogRequestStatus");
}

TEST(GatewayLogRequestTest, CreationBodyKeepsBothKeysInOrder) {
  EXPECT_EQ(ToJson(marshal::CreateGatewayLogRequest{"lastHour", ""}),
            R"({"logType":"lastHour","unit":""})");
  EXPECT_EQ(ToJson(marshal::CreateGatewayLogRequest{"all", "snap.a.b.service"}),
            R"({"logType":"all","unit":"snap.a.b.service"})");
}

TEST(GatewayLogRequestTest, RecordFromTheServicesAnswer) {
  auto record = FromJson<marshal::GatewayLogRequest>(
      R"({"serial":"C1234B2010-00042","ID":"r-1","created":"2024-01-31T23:59:00Z",)"
      R"("updated":"2024-01-31T23:59:30Z","unit":"","logsReceived":"","logType":"lastHour",)"
      R"("status":"requested","other":{"ignored":[1,2]}})");
  ASSERT_TRUE(record) << record.error().Message();
  EXPECT_EQ(record->Serial, "C1234B2010-00042");
  EXPECT_EQ(record->ID, "r-1");  // matched without regard to case
  EXPECT_EQ(record->Created, "2024-01-31T23:59:00Z");
  EXPECT_EQ(record->Updated, "2024-01-31T23:59:30Z");
  EXPECT_EQ(record->LogType, "lastHour");
  EXPECT_EQ(record->Status, "requested");
  EXPECT_EQ(ToJson(*record),
            R"({"serial":"C1234B2010-00042","id":"r-1","created":"2024-01-31T23:59:00Z",)"
            R"("updated":"2024-01-31T23:59:30Z","unit":"","logsReceived":"","logType":"lastHour",)"
            R"("status":"requested"})");
  EXPECT_FALSE(FromJson<marshal::GatewayLogRequest>(R"({"serial":42})"));
  EXPECT_FALSE(FromJson<marshal::GatewayLogRequest>("Service Unavailable"));
}

}  // namespace
}  // namespace norvik::model
