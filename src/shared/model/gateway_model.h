// What a gateway is made of: its hardware/software model and, for
// container-based gateways, the manifest of the image it runs.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/format.h"
#include "platform/record.h"
#include "platform/time.h"

namespace norvik::shared::model {

// A gateway model as the service names it.
class GWModel {
 public:
  // The default model is the empty text, which empty() and IsZero report.
  GWModel() = default;
  // The constructors keep the text exactly and check nothing, so any text becomes a model.
  explicit GWModel(std::string text) : text_(std::move(text)) {}
  explicit GWModel(std::string_view text) : text_(text) {}
  explicit GWModel(const char* text) : text_(text) {}

  // The text as is.
  const std::string& String() const { return text_; }
  bool empty() const { return text_.empty(); }
  // A container-based gateway ("docker-v1").
  bool IsDocker() const;

  // The model is written to JSON as its text, unchanged.
  const std::string& JsonText() const { return text_; }
  // This never fails: any text, including empty text, decodes to a model.
  static Result<GWModel> FromJsonText(std::string_view text) { return GWModel(text); }
  // True only for the empty text, the same test as empty().
  bool IsZero() const { return text_.empty(); }

  // Printed as a string value tagged with the type name below.
  platform::FmtValue ToFmtValue() const { return platform::FmtValue::Str(text_, FmtTypeName()); }
  static std::string FmtTypeName() { return "model.GWModel"; }

  // Ordering and equality compare only the text, byte by byte, so "Docker-V1" does not equal
  // kDockerV1.
  auto operator<=>(const GWModel&) const = default;

 private:
  std::string text_;
};

// IsDocker compares against this exact text.
inline const GWModel kDockerV1{"docker-v1"};
// What a gateway without a recorded model is.
inline const GWModel kPellion{"pellion"};

// The build manifest of a container-based gateway's image.
struct DockerImageManifest {
  // JSON key "arch"; left out when empty.
  std::string Architecture;
  // Timestamp is the only field with no Omit flag, so it is always written.
  platform::Time Timestamp;
  std::string BuildCommit;
  std::string AgentCommit;
  std::string QNCommit;
  std::string QNVersion;
  std::string BootstrapperCommit;
  std::string SupervisordCommit;
  std::string ContainerVersion;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "DockerImageManifest";
  // The JSON keys are hyphenated (for example "build-commit"), and every field except Timestamp is
  // left out when empty.
  static constexpr auto kFields = std::tuple{
      platform::record::F("Architecture", "arch", &DockerImageManifest::Architecture,
                          platform::record::Omit::Empty),
      platform::record::F("Timestamp", "timestamp", &DockerImageManifest::Timestamp),
      platform::record::F("BuildCommit", "build-commit", &DockerImageManifest::BuildCommit,
                          platform::record::Omit::Empty),
      platform::record::F("AgentCommit", "agent-commit", &DockerImageManifest::AgentCommit,
                          platform::record::Omit::Empty),
      platform::record::F("QNCommit", "qn-commit", &DockerImageManifest::QNCommit,
                          platform::record::Omit::Empty),
      platform::record::F("QNVersion", "qn-version", &DockerImageManifest::QNVersion,
                          platform::record::Omit::Empty),
      platform::record::F("BootstrapperCommit", "bootstrapper-commit",
                          &DockerImageManifest::BootstrapperCommit, platform::record::Omit::Empty),
      platform::record::F("SupervisordCommit", "supervisord-commit",
                          &DockerImageManifest::SupervisordCommit, platform::record::Omit::Empty),
      platform::record::F("ContainerVersion", "container-version",
                          &DockerImageManifest::ContainerVersion, platform::record::Omit::Empty),
  };
  // Equality compares all nine fields.
  bool operator==(const DockerImageManifest&) const = default;
};

}  // namespace norvik::shared::model
