// The two printers behind every Print… operation: JSON, and labelled text
// with aligned tables. Views add their record's operation here; the JSON side
// of every operation is the record's own JSON form.
//
// Every operation returns its status, and the command returns it in turn: a
// result the user never saw (a full disk, a closed standard output, a record
// that cannot be encoded) fails the command instead of passing for success.
// A new record takes a few lines in four places, beside its neighbours:
//   printer:      virtual Status printSite(const marshal::Site& site) = 0;
//   jsonPrinter:  Status printSite(const marshal::Site& site) override {
//                   return printObject(site); }
//   tablePrinter: Status printSite(const marshal::Site& site) override;
//                 defined in its views_*.cpp, which ends with
//                 `return writer_.Write(text);` or `return table_.Render();`
//                 (both already carry the failure's message);
//   print.h/.cpp: the PrintSite of print.h, and in the command
//                 `return cli::output::PrintSite(*site);`.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "marshal/app.h"
#include "marshal/configuration_state.h"
#include "marshal/gateway.h"
#include "marshal/tags.h"
#include "marshal/whoami.h"
#include "model/health.h"
#include "model/snap_revision.h"
#include "platform/record.h"
#include "platform/table.h"
#include "platform/writer.h"

namespace norvik::cli::output {

// A feature: its settings by name, values of any shape.
using Feature = std::map<std::string, nlohmann::json>;

// Where a printer writes: the output stream, whose refusal comes back as
// "Could not write to writer. Error: %v" filled with the stream's error.
class printerWriter final : public platform::Writer {
 public:
  explicit printerWriter(platform::Writer& stream) : stream_(stream) {}
  Status Write(std::string_view bytes) override;

 private:
  platform::Writer& stream_;
};

// The operations in slot order. The flags of printGateway and
// printGatewayHealth, and the first flag of printGatewaysList, change nothing
// in this program's views; the second flag of printGatewaysList adds the
// metrics column.
class printer {
 public:
  virtual ~printer() = default;
  virtual Status printApp(const marshal::App& app) = 0;
  virtual Status printAppRevision(const marshal::AppRevision& revision) = 0;
  virtual Status printAppRevisionsList(const marshal::AppRevisionsList& revisions) = 0;
  virtual Status printAppsList(const marshal::AppsList& apps) = 0;
  virtual Status printFeature(const Feature& feature) = 0;
  virtual Status printGateway(const marshal::Gateway& gateway, bool flag) = 0;
  virtual Status printGatewayHealth(const model::GatewayHealth& health, bool flag) = 0;
  virtual Status printGatewayMetricsList(const marshal::GatewayMetricsList& metrics) = 0;
  virtual Status printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) = 0;
  virtual Status printGatewaysList(const marshal::GatewaysList& gateways, bool flag,
                                   bool includeMetrics) = 0;
  virtual Status printSnapRevisionsList(const model::SnapRevisionList& revisions) = 0;
  virtual Status printTag(const marshal::Tag& tag) = 0;
  virtual Status printTagsList(const marshal::TagsList& tags) = 0;
  virtual Status printWhoAmIResponse(const marshal::WhoAmI& whoami) = 0;
};

class jsonPrinter final : public printer {
 public:
  explicit jsonPrinter(platform::Writer& writer) : writer_(writer) {}

  Status printApp(const marshal::App& app) override { return printObject(app); }
  Status printAppRevision(const marshal::AppRevision& revision) override {
    return printObject(revision);
  }
  Status printAppRevisionsList(const marshal::AppRevisionsList& revisions) override {
    return printObject(revisions);
  }
  Status printAppsList(const marshal::AppsList& apps) override { return printObject(apps); }
  Status printFeature(const Feature& feature) override { return printObject(feature); }
  Status printGateway(const marshal::Gateway& gateway, bool) override {
    return printObject(gateway);
  }
  Status printGatewayHealth(const model::GatewayHealth& health, bool) override {
    return printObject(health);
  }
  Status printGatewayMetricsList(const marshal::GatewayMetricsList& metrics) override {
    return printObject(metrics);
  }
  Status printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) override {
    return printObject(configs);
  }
  Status printGatewaysList(const marshal::GatewaysList& gateways, bool, bool) override {
    return printObject(gateways);
  }
  Status printSnapRevisionsList(const model::SnapRevisionList& revisions) override {
    return printObject(revisions);
  }
  Status printTag(const marshal::Tag& tag) override { return printObject(tag); }
  Status printTagsList(const marshal::TagsList& tags) override { return printObject(tags); }
  Status printWhoAmIResponse(const marshal::WhoAmI& whoami) override { return printObject(whoami); }

  // Compact JSON and a line feed, in one write.
  template <class T>
  Status printObject(const T& value) {
    return writeEncoding(platform::record::TryToJson(value));
  }
  // Every element on its own line, two spaces per level.
  template <class T>
  Status printObjectIndented(const T& value) {
    return writeEncoding(platform::record::TryToJsonIndented(value, "  "));
  }

 private:
  // Takes the encoding over, so that a large one is not copied to add the
  // line feed. A value that cannot be encoded writes nothing and fails with
  // "Could not print object in JSON format: %v".
  Status writeEncoding(Result<std::string> encoded);

  printerWriter writer_;
};

class tablePrinter final : public printer {
 public:
  explicit tablePrinter(platform::Writer& writer) : writer_(writer), table_(writer_) {}
  // The table keeps the address of the writer beside it.
  tablePrinter(const tablePrinter&) = delete;
  tablePrinter& operator=(const tablePrinter&) = delete;

  Status printApp(const marshal::App& app) override;
  Status printAppRevision(const marshal::AppRevision& revision) override;
  Status printAppRevisionsList(const marshal::AppRevisionsList& revisions) override;
  Status printAppsList(const marshal::AppsList& apps) override;
  Status printFeature(const Feature& feature) override;
  Status printGateway(const marshal::Gateway& gateway, bool flag) override;
  Status printGatewayHealth(const model::GatewayHealth& health, bool flag) override;
  Status printGatewayMetricsList(const marshal::GatewayMetricsList& metrics) override;
  Status printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) override;
  Status printGatewaysList(const marshal::GatewaysList& gateways, bool flag,
                           bool includeMetrics) override;
  Status printSnapRevisionsList(const model::SnapRevisionList& revisions) override;
  Status printTag(const marshal::Tag& tag) override;
  Status printTagsList(const marshal::TagsList& tags) override;
  Status printWhoAmIResponse(const marshal::WhoAmI& whoami) override;

  platform::Table& table() { return table_; }
  platform::Writer& writer() { return writer_; }

 private:
  printerWriter writer_;
  platform::Table table_;
};

// A text printer on the stream, its table set up as every view expects.
tablePrinter newTablePrinter(platform::Writer& stream);

}  // namespace norvik::cli::output
