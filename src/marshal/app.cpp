/*
 * Builds the text forms of app records: a release status lists each channel's revision or "--",
 * and a revision joins its channel names, starring the ones it is released in.
 */
#include "marshal/app.h"

#include "platform/format.h"

namespace norvik::marshal {

namespace {

// Any revision of 0 or below counts as nothing released.
std::string RevisionPlace(std::int64_t revision) {
  return revision > 0 ? platform::Sprintf("#%d", revision) : std::string("--");
}

}  // namespace

std::string AppReleaseStatus::String() const {
  return platform::Sprintf("Stable %s, Candidate %s, Beta %s, Edge %s", RevisionPlace(Stable),
                           RevisionPlace(Candidate), RevisionPlace(Beta), RevisionPlace(Edge));
}

std::string AppRevision::ChannelsText() const {
  std::string out;
  for (const auto& channel : Channels) {
    if (!out.empty()) out += ", ";
    out += channel.Channel;
    if (channel.Released) out += '*';
  }
  return out;
}

}  // namespace norvik::marshal
