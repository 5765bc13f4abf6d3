// The gateway list, made while the service's answer is decoded.
#pragma once

#include <string>
#include <vector>

#include "cli/output/printer.h"
#include "marshal/gateway.h"
#include "platform/error.h"
#include "platform/json_writer.h"

namespace norvik::cli::output {

// Each gateway becomes its JSON encoding or its table row as soon as it has
// been read, and is then dropped, so that the records of a large fleet are
// never all held at once (they take several times the answer's size). Finish
// writes exactly what the printers' printGatewaysList writes for the same
// gateways; nothing reaches the output stream before it.
class GatewaysListing {
 public:
  // The JSON switch chooses the form; with includeMetrics the text view adds
  // a metrics column.
  explicit GatewaysListing(bool includeMetrics);
  GatewaysListing(const GatewaysListing&) = delete;
  GatewaysListing& operator=(const GatewaysListing&) = delete;

  void Add(const marshal::Gateway& gateway);
  [[nodiscard]] Status Finish();

 private:
  bool json_;
  bool includeMetrics_;
  // JSON: the encoding so far, in pieces.
  std::string out_;
  std::vector<std::string> pieces_;
  platform::record::JsonWriter writer_;
  // Text: the table, which holds the rows until it is rendered.
  tablePrinter table_;
};

}  // namespace norvik::cli::output
