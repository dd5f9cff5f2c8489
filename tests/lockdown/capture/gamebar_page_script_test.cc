// The blocking page's own script, run on V8: its OK button quits through the page bridge.
#include <gtest/gtest.h>

#include <string>

#include "lockdown/gamebar_usage_page.h"
#include "tests/support/system_page_script.h"

namespace {

// Page supplies the markup that the base fixture runs, and page_ is what Run receives.
class GamebarPageScriptTest : public orvel_test::SystemPageScriptTest {
 protected:
  std::string Page() const override { return std::string(GamebarUsagePage, GamebarUsagePage_size); }
};

TEST_F(GamebarPageScriptTest, OkButtonQuitsWithoutArgument) {
  // One entry stands for the single quit call, and "[]" in the later tests means quit was never
  // called.
  EXPECT_EQ(Click("error-ok"), "[0]");
}

TEST_F(GamebarPageScriptTest, OtherClicksDoNothing) {
  EXPECT_EQ(Click("page-container"), "[]");
  // This calls the registered click listener directly with a null target, then reads quitCalls in
  // the same script.
  EXPECT_EQ(Run(page_, "listeners.click({target: null}); quitCalls"), "[]");
}

TEST_F(GamebarPageScriptTest, WithoutThePageBridgeTheButtonDoesNothing) {
  // Each script ends with 0, so the assertion confirms it ran to completion. The second script
  // leaves a bridge that has no quit member.
  ASSERT_EQ(Run(page_, "ORVEL_native = undefined; 0"), "0");
  EXPECT_EQ(Click("error-ok"), "[]");
  ASSERT_EQ(Run(page_, "ORVEL_native = {}; 0"), "0");
  EXPECT_EQ(Click("error-ok"), "[]");
}

}  // namespace
