// Text views of provisioning tokens.
#include "cli/output/printer.h"
#include "platform/format.h"

namespace norvik::cli::output {

using platform::Sprintf;

// The token text stands between the two marker lines alone, so that it can
// be copied whole.
Status tablePrinter::printProvisionToken(const shared::provision::TokenMarshal& token) {
  std::string out = "Provisioning Token Info:\n";
  out += Sprintf("\tOrg: %s\n", token.OrgID);
  out += Sprintf("\tScope: %s\n", token.Scope);
  if (!token.Serial.empty()) out += Sprintf("\tSerial: %s\n", token.Serial);
  out += Sprintf("\tExpiration: %s\n", token.Expiration);
  out += "===== TOKEN =====\n";
  out += token.JWT;
  out += '\n';
  out += "===== END TOKEN =====\n";
  return writer_.Write(out);
}

// An empty list shows the header alone: the command itself tells the user
// when the service has no tokens.
Status tablePrinter::printProvisionTokens(const shared::provision::TokenMarshalList& list) {
  table_.SetHeader({"Token ID", "Scope", "Gateway", "Expiration"});
  for (const auto& token : list.Tokens) {
    table_.Append(
        {token.ID, token.Scope, token.Serial.empty() ? "N/A" : token.Serial, token.Expiration});
  }
  return table_.Render();
}

}  // namespace norvik::cli::output
