// Text views of API keys: the one place where a key's secret is shown.
#include "cli/output/printer.h"
#include "platform/format.h"

namespace norvik::cli::output {

namespace {

// The service sends no secret where it does not show one.
std::string SecretText(const marshal::APIKey& key) {
  return key.Secret.empty() ? std::string("<redacted>") : key.Secret;
}

}  // namespace

Status tablePrinter::printAPIKey(const marshal::APIKey& key) {
  return writer_.Write(platform::Sprintf("Created: %v\nToken: %v\nSecret: %v\n", key.Created,
                                         key.Token, SecretText(key)));
}

Status tablePrinter::printAPIKeysList(const marshal::APIKeysList& list) {
  if (list.Keys.empty()) return writer_.Write("No API Keys found\n");
  table_.SetHeader({"Created", "Token", "Secret"});
  for (const auto& key : list.Keys) table_.Append({key.Created, key.Token, SecretText(key)});
  return table_.Render();
}

}  // namespace norvik::cli::output
