// The app, revision and snap-revision views and the records' JSON forms,
// against texts written out by hand.
#include <gtest/gtest.h>

#include "cli/output/printer.h"
#include "marshal/app.h"
#include "model/snap_revision.h"
#include "platform/record.h"
#include "platform/writer.h"

namespace norvik::cli::output {
namespace {

// Renders one view through the table printer and returns the text written.
std::string Render(const std::function<Status(tablePrinter&)>& view) {
  platform::StringWriter out;
  tablePrinter p = newTablePrinter(out);
  EXPECT_TRUE(view(p).has_value());
  return out.str();
}

// Renders one view through the JSON printer, which ends each document with a newline.
std::string RenderJSON(const std::function<Status(jsonPrinter&)>& view) {
  platform::StringWriter out;
  jsonPrinter p(out);
  EXPECT_TRUE(view(p).has_value());
  return out.str();
}

// The version is "1.0." plus the revision number, so the version and revision columns always move
// together.
marshal::AppRevision Revision(std::string name, std::string number,
                              std::vector<marshal::ChannelReleaseStatus> channels) {
  marshal::AppRevision rev;
  rev.Name = std::move(name);
  rev.Revision = std::move(number);
  rev.Channels = std::move(channels);
  rev.Version = "1.0." + rev.Revision;
  rev.Created = "2024-03-01T09:30:00Z";
  return rev;
}

TEST(AppViewTest, SingleAppShowsEachChannelsRevisionOrDashes) {
  // The positional fields are name, description, summary, managed and four release counts in
  // stable, candidate, beta, edge order. A count of 0 prints as "--"; any other count prints as
  // "#n".
  marshal::App app{"hello", "Says hello.", "Greeter", true, {3, 0, 0, 5}};
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printApp(app); }),
            "Name: hello\n"
            "Managed: Yes\n"
            "Release Status: Stable #3, Candidate --, Beta --, Edge #5\n\n"
            "Description: Says hello.\n\n"
            "Summary: Greeter\n");
  // Clearing the counts turns every channel into "--". An empty description still prints its
  // label.
  app.Managed = false;
  app.ReleaseStatus = {};
  app.Description.clear();
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printApp(app); }),
            "Name: hello\n"
            "Managed: No\n"
            "Release Status: Stable --, Candidate --, Beta --, Edge --\n\n"
            "Description: \n\n"
            "Summary: Greeter\n");
}

TEST(AppViewTest, AppListMarksOnlyManagedApps) {
  // The MANAGED cell reads "yes" for a managed app and stays blank otherwise. Its width comes from
  // the header, 7 plus 2.
  marshal::AppsList list{{{"alpha", "", "", true, {}}, {"beta-app", "", "", false, {}}}};
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printAppsList(list); }),
            "  NAME      MANAGED  \n"
            "  alpha     yes      \n"
            "  beta-app           \n");
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printAppsList({}); }), "No apps found\n");
}

TEST(AppViewTest, RevisionStarsTheChannelsItIsReleasedIn) {
  // A released channel gets a star. Channels are joined with ", " in the order given.
  auto rev = Revision("hello", "7", {{"edge", true}, {"beta", false}});
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printAppRevision(rev); }),
            "Name: hello\n"
            "Channels: edge*, beta\n"
            "Version: 1.0.7\n"
            "Revision: 7\n"
            "Creation Time: 2024-03-01T09:30:00Z\n");
  // With no channels, the label is still printed with nothing after it.
  rev.Channels.clear();
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printAppRevision(rev); }),
            "Name: hello\n"
            "Channels: \n"
            "Version: 1.0.7\n"
            "Revision: 7\n"
            "Creation Time: 2024-03-01T09:30:00Z\n");
}

TEST(AppViewTest, RevisionListInTheOrderReceived) {
  // Rows keep the order received, zeta before alpha, with no sorting by name.
  marshal::AppRevisionsList list{{Revision("zeta", "2", {{"stable", true}}),
                                  Revision("alpha", "10", {{"edge", true}, {"beta", true}})}};
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printAppRevisionsList(list); }),
            "  NAME   CHANNELS      VERSION  REVISION  CREATION TIME         \n"
            "  zeta   stable*       1.0.2    2         2024-03-01T09:30:00Z  \n"
            "  alpha  edge*, beta*  1.0.10   10        2024-03-01T09:30:00Z  \n");
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printAppRevisionsList({}); }),
            "No app revisions found\n");
}

TEST(AppViewTest, SnapRevisionsNameEachAppOnceInByteOrder) {
  // SnapRevs is an optional map from app name to a map of channel to revision. std::map sorts by
  // bytes, so "Alpha" (0x41) precedes "zeta", and channels run beta, edge, stable. The app name is
  // printed only on its first row.
  model::SnapRevisionList list;
  list.SnapRevs = std::map<std::string, model::SnapChannelRevisions>{
      {"zeta", {{"stable", 4}}},
      {"Alpha", {{"stable", 12}, {"beta", 13}, {"edge", 15}}},
  };
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSnapRevisionsList(list); }),
            "  APP    CHANNEL  REVISION  \n"
            "  Alpha  beta     13        \n"
            "         edge     15        \n"
            "         stable   12        \n"
            "  zeta   stable   4         \n");
}

TEST(AppViewTest, NoSnapRevisionsWhetherAbsentOrEmpty) {
  model::SnapRevisionList absent;
  model::SnapRevisionList empty;
  // emplace() makes a map that is present but empty. Both lists give the same message.
  empty.SnapRevs.emplace();
  for (const auto* list : {&absent, &empty}) {
    EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSnapRevisionsList(*list); }),
              "No snap revisions for the organization\n");
  }
}

TEST(AppRecordTest, JSONInDeclaredOrderWithItsOmissions) {
  // Empty description and summary are dropped, but managed false is written. The release counts
  // are all written, zeros included.
  marshal::App app{"hello", "", "", false, {3, 0, 0, 5}};
  EXPECT_EQ(RenderJSON([&](jsonPrinter& p) { return p.printApp(app); }),
            R"({"name":"hello","managed":false,)"
            R"("releaseStatus":{"stable":3,"candidate":0,"beta":0,"edge":5}})"
            "\n");
  auto rev = Revision("a&b", "7", {{"edge", true}});
  rev.BinaryFileSize = 4096;
  EXPECT_EQ(RenderJSON([&](jsonPrinter& p) { return p.printAppRevision(rev); }),
            R"({"name":"a\u0026b","created":"2024-03-01T09:30:00Z","updated":"","revision":"7",)"
            R"("architecture":"","binaryFileSize":4096,)"
            R"("channels":[{"channel":"edge","released":true}],"version":"1.0.7",)"
            R"("organization":""})"
            "\n");
  // In JSON, an absent SnapRevs is written as null rather than as the text view's message.
  EXPECT_EQ(RenderJSON([&](jsonPrinter& p) { return p.printSnapRevisionsList({}); }),
            "{\"snapRevisions\":null}\n");
  // Fields are error, revision and processed. An empty error and a zero revision are dropped;
  // processed is written even when false.
  EXPECT_EQ(platform::record::ToJson(marshal::AppRevisionUploadStatus{}), R"({"processed":false})");
  EXPECT_EQ(platform::record::ToJson(marshal::AppRevisionUploadStatus{"bad", 0, false}),
            R"({"error":"bad","processed":false})");
}

TEST(AppRecordTest, DecodingMatchesKeysWithoutCaseAndRefusesWrongTypes) {
  // "PROCESSED" and "Revision" match whatever their case, and the unknown "other" is skipped.
  auto status = platform::record::FromJson<marshal::AppRevisionUploadStatus>(
      R"({"PROCESSED":true,"Revision":7,"other":[1]})");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, (marshal::AppRevisionUploadStatus{"", 7, true}));

  auto snaps = platform::record::FromJson<model::SnapRevisionList>(
      R"({"snapRevisions":{"hello":{"edge":5,"stable":3}}})");
  ASSERT_TRUE(snaps.has_value());
  ASSERT_TRUE(snaps->SnapRevs.has_value());
  EXPECT_EQ(snaps->SnapRevs->at("hello").at("edge"), 5);

  // A string for the integer, a string for the flag, and a fraction for the integer each fail.
  for (const char* bad : {R"({"revision":"7"})", R"({"processed":"yes"})", R"({"revision":7.5})"}) {
    EXPECT_FALSE(platform::record::FromJson<marshal::AppRevisionUploadStatus>(bad).has_value())
        << bad;
  }
  // Value types are checked inside the nested map too, so a string revision fails.
  EXPECT_FALSE(platform::record::FromJson<model::SnapRevisionList>(
                   R"({"snapRevisions":{"hello":{"edge":"5"}}})")
                   .has_value());
  // Channels must be an array, so an object in its place fails.
  EXPECT_FALSE(platform::record::FromJson<marshal::AppRevision>(R"({"channels":{"edge":true}})")
                   .has_value());
}

}  // namespace
}  // namespace norvik::cli::output
