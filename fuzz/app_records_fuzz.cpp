// Decodes arbitrary bytes as the app records the service and the store send
// (apps, revisions, their lists, the processing status, the snap revisions,
// the hand-over answer). Whatever decodes must encode, decode again to the
// same value, and show in its text view without trouble.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "cli/output/printer.h"
#include "marshal/app.h"
#include "model/snap_revision.h"
#include "platform/format.h"
#include "platform/record.h"
#include "platform/writer.h"

namespace {

using namespace norvik;
using platform::record::FromJson;
using platform::record::TryToJson;

template <class T, class View>
void Check(std::string_view text, View view) {
  auto value = FromJson<T>(text);
  if (!value) return;
  auto json = TryToJson(*value);
  if (!json) std::abort();  // nothing decoded from JSON is unencodable
  auto again = FromJson<T>(*json);
  if (!again || !(*again == *value)) std::abort();
  platform::StringWriter out;
  cli::output::tablePrinter printer = cli::output::newTablePrinter(out);
  if (!view(printer, *value)) std::abort();  // a string writer refuses nothing
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using cli::output::tablePrinter;
  Check<marshal::App>(text, [](tablePrinter& p, const marshal::App& v) {
    (void)platform::Sprintf("%v %+v", v, v.ReleaseStatus);
    return p.printApp(v).has_value();
  });
  Check<marshal::AppsList>(text, [](tablePrinter& p, const marshal::AppsList& v) {
    return p.printAppsList(v).has_value();
  });
  Check<marshal::AppRevision>(text, [](tablePrinter& p, const marshal::AppRevision& v) {
    return p.printAppRevision(v).has_value();
  });
  Check<marshal::AppRevisionsList>(text, [](tablePrinter& p, const marshal::AppRevisionsList& v) {
    return p.printAppRevisionsList(v).has_value();
  });
  Check<model::SnapRevisionList>(text, [](tablePrinter& p, const model::SnapRevisionList& v) {
    return p.printSnapRevisionsList(v).has_value();
  });
  Check<marshal::AppRevisionUploadStatus>(
      text, [](tablePrinter&, const marshal::AppRevisionUploadStatus& v) {
        (void)platform::Sprintf("%+v", v);
        return true;
      });
  Check<std::map<std::string, std::string>>(
      text, [](tablePrinter&, const std::map<std::string, std::string>&) { return true; });
  return 0;
}
