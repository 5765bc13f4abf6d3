// The two printers behind every Print… operation: JSON, and labelled text
// with aligned tables. Views add their record's operation here; the JSON side
// of every operation is the record's own JSON form.
#pragma once

#include <string>
#include <vector>

#include "marshal/configuration_state.h"
#include "marshal/whoami.h"
#include "platform/record.h"
#include "platform/table.h"
#include "platform/writer.h"

namespace norvik::cli::output {

class printer {
 public:
  virtual ~printer() = default;
  virtual void printWhoAmIResponse(const marshal::WhoAmI& whoami) = 0;
  virtual void printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) = 0;
};

class jsonPrinter final : public printer {
 public:
  explicit jsonPrinter(platform::Writer& writer) : writer_(writer) {}

  void printWhoAmIResponse(const marshal::WhoAmI& whoami) override { printObject(whoami); }
  void printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) override {
    printObject(configs);
  }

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
  void writeEncoding(const Result<std::string>& encoded);

  platform::Writer& writer_;
};

class tablePrinter final : public printer {
 public:
  explicit tablePrinter(platform::Writer& writer) : table_(writer), writer_(writer) {}

  void printWhoAmIResponse(const marshal::WhoAmI& whoami) override;
  void printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) override;

  platform::Table& table() { return table_; }
  platform::Writer& writer() { return writer_; }

 private:
  platform::Table table_;
  platform::Writer& writer_;
};

// The errors of a configuration state as one text: for each error, " <source>:"
// when it has a source, then " <message> (<time>)" with the time in the local
// zone; a line break between errors.
std::string configErrorsString(const std::vector<shared::configs::ApplyError>& errs);

// A text printer on the stream, its table set up as every view expects.
tablePrinter newTablePrinter(platform::Writer& stream);

}  // namespace norvik::cli::output
