/*
 * Tests that resource names map to numeric IDs only on an exact match.
 */
#include <gtest/gtest.h>

#include "shell/resource_util.h"

namespace {

TEST(GetResourceIdTest, MatchesNamesExactly) {
  EXPECT_EQ(client::GetResourceId("binary_transfer.html"), 1000);
  EXPECT_EQ(client::GetResourceId("pdf.pdf"), 1016);
  EXPECT_EQ(client::GetResourceId("xmlhttprequest.html"), 1030);
  // Case and trailing spaces count, and 0 is the result for any name not found.
  EXPECT_EQ(client::GetResourceId("PDF.PDF"), 0);
  EXPECT_EQ(client::GetResourceId("pdf.pdf "), 0);
  EXPECT_EQ(client::GetResourceId(""), 0);
}

}  // namespace
