/*
 * Checks that IsValidCloud accepts the three cloud names in any letter case and rejects empty
 * text, added spaces or line feeds, and truncated or unknown names.
 */
#include "model/constants/cloud.h"

#include <gtest/gtest.h>

namespace norvik::model::constants {
namespace {

TEST(CloudTest, IsValidCloudIgnoresCase) {
  for (const char* ok : {"AWS", "aws", "Aws", "Azure", "AZURE", "azure", "Unmanaged", "unmanaged",
                         "UNMANAGED", "AW\xC5\xBF"}) {
    EXPECT_TRUE(IsValidCloud(ok)) << ok;
  }
  for (const char* bad : {"", "GCP", "aws ", " AWS", "Azur", "Unmanaged\n", "AWS\xC5"}) {
    EXPECT_FALSE(IsValidCloud(bad)) << bad;
  }
}

}  // namespace
}  // namespace norvik::model::constants
