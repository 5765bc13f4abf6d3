#include "shared/model/gateway_model.h"

#include <gtest/gtest.h>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::shared::model {
namespace {

TEST(GatewayModelTest, DockerAndText) {
  EXPECT_TRUE(GWModel("docker-v1").IsDocker());
  EXPECT_FALSE(GWModel("docker-v2").IsDocker());
  EXPECT_FALSE(GWModel("Docker-v1").IsDocker());
  EXPECT_FALSE(GWModel().IsDocker());
  EXPECT_EQ(GWModel("pellion-x").String(), "pellion-x");
  EXPECT_EQ(platform::Sprintf("%v %T", kDockerV1, kDockerV1), "docker-v1 model.GWModel");
}

TEST(GatewayModelTest, ManifestJson) {
  EXPECT_EQ(platform::record::ToJson(DockerImageManifest{}),
            R"({"timestamp":"0001-01-01T00:00:00Z"})");
  const char* full =
      R"({"arch":"arm64","timestamp":"2021-01-01T00:00:00Z","build-commit":"b",)"
      R"("agent-commit":"a","qn-commit":"q","qn-version":"1","bootstrapper-commit":"bs",)"
      R"("supervisord-commit":"sv","container-version":"cv"})";
  auto m = platform::record::FromJson<DockerImageManifest>(full);
  ASSERT_TRUE(m.has_value()) << m.error().Message();
  EXPECT_EQ(m->SupervisordCommit, "sv");
  EXPECT_EQ(platform::record::ToJson(*m), full);
}

}  // namespace
}  // namespace norvik::shared::model
