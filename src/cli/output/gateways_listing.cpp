#include "cli/output/gateways_listing.h"

#include <tuple>

#include "cli/output/output.h"
#include "cli/output/views_gateway.h"

namespace norvik::cli::output {

namespace {
// The one field of the list record, whose key frames the encoding.
constexpr const auto& kGatewaysField = std::get<0>(marshal::GatewaysList::kFields);
}  // namespace

GatewaysListing::GatewaysListing(bool includeMetrics)
    : json_(JSON()),
      includeMetrics_(includeMetrics),
      writer_(out_),
      table_(newTablePrinter(OutputStream())) {
  if (!json_) {
    table_.table().SetHeader(gatewaysListHeader(includeMetrics_));
    return;
  }
  writer_.SpillInto(pieces_, jsonPrinter::kPieceSize);
  writer_.BeginObject();
  writer_.PlainKey(kGatewaysField.key);
  writer_.BeginArray();
}

void GatewaysListing::Add(const marshal::Gateway& gateway) {
  if (!json_) {
    table_.table().Append(gatewaysListRow(gateway, includeMetrics_));
    return;
  }
  // A failed encoding is thrown away whole: no use making the rest of it.
  if (!writer_.failed()) platform::record::Codec<marshal::Gateway>::Encode(writer_, gateway);
}

Status GatewaysListing::Finish() {
  if (!json_) {
    if (table_.table().NumRows() == 0) {
      return table_.printGatewaysList(marshal::GatewaysList{}, false, includeMetrics_);
    }
    return table_.table().Render();
  }
  jsonPrinter printer(OutputStream());
  if (writer_.failed()) return printer.writeEncoding(Fail(writer_.error()));
  writer_.EndArray();
  writer_.EndObject();
  pieces_.push_back(std::move(out_));
  return printer.writeEncoding(std::move(pieces_));
}

}  // namespace norvik::cli::output
