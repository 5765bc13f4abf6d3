// The two printers behind every Print… operation: JSON, and labelled text
// with aligned tables. Views add their record's operation here; the JSON side
// of every operation is the record's own JSON form.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "marshal/configuration_state.h"
#include "marshal/gateway.h"
#include "marshal/tags.h"
#include "marshal/whoami.h"
#include "model/health.h"
#include "platform/record.h"
#include "platform/table.h"
#include "platform/writer.h"

namespace norvik::cli::output {

// A feature: its settings by name, values of any shape.
using Feature = std::map<std::string, nlohmann::json>;

// The operations in slot order. The flags of printGateway and
// printGatewayHealth, and the first flag of printGatewaysList, change nothing
// in this program's views; the second flag of printGatewaysList adds the
// metrics column.
class printer {
 public:
  virtual ~printer() = default;
  virtual void printFeature(const Feature& feature) = 0;
  virtual void printGateway(const marshal::Gateway& gateway, bool flag) = 0;
  virtual void printGatewayHealth(const model::GatewayHealth& health, bool flag) = 0;
  virtual void printGatewayMetricsList(const marshal::GatewayMetricsList& metrics) = 0;
  virtual void printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) = 0;
  virtual void printGatewaysList(const marshal::GatewaysList& gateways, bool flag,
                                 bool includeMetrics) = 0;
  virtual void printTag(const marshal::Tag& tag) = 0;
  virtual void printTagsList(const marshal::TagsList& tags) = 0;
  virtual void printWhoAmIResponse(const marshal::WhoAmI& whoami) = 0;
};

class jsonPrinter final : public printer {
 public:
  explicit jsonPrinter(platform::Writer& writer) : writer_(writer) {}

  void printFeature(const Feature& feature) override { printObject(feature); }
  void printGateway(const marshal::Gateway& gateway, bool) override { printObject(gateway); }
  void printGatewayHealth(const model::GatewayHealth& health, bool) override {
    printObject(health);
  }
  void printGatewayMetricsList(const marshal::GatewayMetricsList& metrics) override {
    printObject(metrics);
  }
  void printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) override {
    printObject(configs);
  }
  void printGatewaysList(const marshal::GatewaysList& gateways, bool, bool) override {
    printObject(gateways);
  }
  void printTag(const marshal::Tag& tag) override { printObject(tag); }
  void printTagsList(const marshal::TagsList& tags) override { printObject(tags); }
  void printWhoAmIResponse(const marshal::WhoAmI& whoami) override { printObject(whoami); }

  // Compact JSON and a line feed, in one write.
  template <class T>
  void printObject(const T& value) {
    writeEncoding(platform::record::TryToJson(value));
  }
  // Every element on its own line, two spaces per level.
  template <class T>
  void printObjectIndented(const T& value) {
    writeEncoding(platform::record::TryToJsonIndented(value, "  "));
  }

 private:
  // Takes the encoding over, so that a large one is not copied to add the
  // line feed.
  void writeEncoding(Result<std::string> encoded);

  platform::Writer& writer_;
};

class tablePrinter final : public printer {
 public:
  explicit tablePrinter(platform::Writer& writer) : table_(writer), writer_(writer) {}

  void printFeature(const Feature& feature) override;
  void printGateway(const marshal::Gateway& gateway, bool flag) override;
  void printGatewayHealth(const model::GatewayHealth& health, bool flag) override;
  void printGatewayMetricsList(const marshal::GatewayMetricsList& metrics) override;
  void printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) override;
  void printGatewaysList(const marshal::GatewaysList& gateways, bool flag,
                         bool includeMetrics) override;
  void printTag(const marshal::Tag& tag) override;
  void printTagsList(const marshal::TagsList& tags) override;
  void printWhoAmIResponse(const marshal::WhoAmI& whoami) override;

  platform::Table& table() { return table_; }
  platform::Writer& writer() { return writer_; }

 private:
  platform::Table table_;
  platform::Writer& writer_;
};

// A text printer on the stream, its table set up as every view expects.
tablePrinter newTablePrinter(platform::Writer& stream);

}  // namespace norvik::cli::output
