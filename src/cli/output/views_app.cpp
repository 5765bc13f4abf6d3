// Text views of apps, app revisions and the snap revisions of an
// organization.
#include "cli/output/printer.h"
#include "platform/format.h"
#include "platform/table.h"

namespace norvik::cli::output {

using platform::Sprintf;

// Blank lines follow the release status and the description, which splits the view into three
// groups. Managed reads Yes or No.
Status tablePrinter::printApp(const marshal::App& app) {
  std::string out;
  out += Sprintf("Name: %s\n", app.Name);
  out += Sprintf("Managed: %s\n", app.Managed ? "Yes" : "No");
  out += Sprintf("Release Status: %v\n\n", app.ReleaseStatus);
  out += Sprintf("Description: %s\n\n", app.Description);
  out += Sprintf("Summary: %s\n", app.Summary);
  return writer_.Write(out);
}

Status tablePrinter::printAppsList(const marshal::AppsList& list) {
  if (list.Apps.empty()) return writer_.Write("No apps found\n");
  table_.SetHeader({"Name", "Managed"});
  // An unmanaged app leaves the Managed cell empty instead of writing no, so only managed apps
  // stand out in the list.
  for (const auto& app : list.Apps) table_.Append({app.Name, app.Managed ? "yes" : ""});
  return table_.Render();
}

Status tablePrinter::printAppRevision(const marshal::AppRevision& revision) {
  std::string out;
  out += Sprintf("Name: %s\n", revision.Name);
  // ChannelsText turns the revision's channels into one string, the same text the revisions table
  // uses in its Channels column.
  out += Sprintf("Channels: %s\n", revision.ChannelsText());
  out += Sprintf("Version: %s\n", revision.Version);
  out += Sprintf("Revision: %s\n", revision.Revision);
  out += Sprintf("Creation Time: %s\n", revision.Created);
  return writer_.Write(out);
}

Status tablePrinter::printAppRevisionsList(const marshal::AppRevisionsList& list) {
  if (list.AppRevs.empty()) return writer_.Write("No app revisions found\n");
  table_.SetHeader({"Name", "Channels", "Version", "Revision", "Creation Time"});
  for (const auto& rev : list.AppRevs) {
    table_.Append({rev.Name, rev.ChannelsText(), rev.Version, rev.Revision, rev.Created});
  }
  return table_.Render();
}

// Apps and channels come in ascending byte order of their names, the maps'
// own order; an app's name stands only in the first of its rows.
Status tablePrinter::printSnapRevisionsList(const model::SnapRevisionList& list) {
  // A missing map and an empty map both print the message, so the loop below always has a map to
  // walk.
  if (!list.SnapRevs || list.SnapRevs->empty()) {
    return writer_.Write("No snap revisions for the organization\n");
  }
  table_.SetHeader({"App", "Channel", "Revision"});
  // An app with no channels produces no rows at all. Example: app a with channels beta and stable
  // gives the rows (a, beta, n) and ("", stable, m).
  for (const auto& [app, channels] : *list.SnapRevs) {
    bool first = true;
    for (const auto& [channel, revision] : channels) {
      // Revisions print as decimal integers.
      table_.Append({first ? app : std::string(), channel, Sprintf("%d", revision)});
      first = false;
    }
  }
  return table_.Render();
}

}  // namespace norvik::cli::output
