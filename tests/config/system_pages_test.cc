// Which generated pages stay the system's own: the most recent ones, and those a frame still shows.
// The memory is process-wide: each test uses pages and browser ids of its own.
#include <gtest/gtest.h>

#include <string>

#include "config/system_pages.h"

namespace {

using client::IsSystemPage;
using client::RememberSystemPage;
using client::SetShownPage;

std::string Page(const std::string& name) { return "data:text/html;base64," + name; }

// Makes more pages than the memory keeps.
void MakeManyPages(const std::string& prefix) {
  for (int i = 0; i < 40; ++i) RememberSystemPage(Page(prefix + std::to_string(i)));
}

TEST(SystemPagesTest, APageAFrameShowsIsKeptUntilTheFrameOrItsDocumentMovesOn) {
  const std::string main_page = Page("main-error");
  const std::string sub_page = Page("sub-error");
  RememberSystemPage(main_page);
  RememberSystemPage(sub_page);
  SetShownPage(101, "main", true, main_page);
  SetShownPage(101, "frame-1", false, sub_page);
  MakeManyPages("a");
  EXPECT_TRUE(IsSystemPage(main_page));
  EXPECT_TRUE(IsSystemPage(sub_page));

  // The main frame commits another page: the sub-frame belonged to the document it replaced.
  SetShownPage(101, "main", true, "https://app.example/next");
  EXPECT_FALSE(IsSystemPage(main_page));
  EXPECT_FALSE(IsSystemPage(sub_page));
}

TEST(SystemPagesTest, APageIsKeptWhileAnyFrameShowsItAndForgottenWhenItsBrowserCloses) {
  const std::string page = Page("shared");
  RememberSystemPage(page);
  SetShownPage(201, "main", true, page);
  SetShownPage(202, "main", true, page);
  MakeManyPages("b");
  SetShownPage(201, "main", true, "https://app.example/");
  EXPECT_TRUE(IsSystemPage(page)) << "the other browser still shows it";
  client::ForgetShownPages(202);
  EXPECT_FALSE(IsSystemPage(page));
}

TEST(SystemPagesTest, OnlyTheSystemsOwnPagesAreKeptForTheFrameThatShowsThem) {
  // A data address the system never made (a page's own) is not kept by being shown.
  const std::string forged = Page("forged");
  SetShownPage(301, "main", true, forged);
  EXPECT_FALSE(IsSystemPage(forged));
  // A page already forgotten when its frame commits it is not brought back.
  const std::string old_page = Page("old");
  RememberSystemPage(old_page);
  MakeManyPages("c");
  SetShownPage(302, "main", true, old_page);
  EXPECT_FALSE(IsSystemPage(old_page));
}

}  // namespace
