// The network-error page's own script, run on V8 as a page would run it: its OK button quits
// through the page bridge, nothing else does.
#include <gtest/gtest.h>

#include <string>

#include "client/network_error_page.h"
#include "tests/support/system_page_script.h"

namespace {

class NetworkErrorPageScriptTest : public orvel_test::SystemPageScriptTest {
 protected:
  // The page as the browser shows it for a failed address.
  std::string Page() const override {
    return client::BuildNetworkErrorPage(
        "https://nowhere.example/", "NAME_NOT_RESOLVED: The host name could not be resolved. (-105)");
  }
};

TEST_F(NetworkErrorPageScriptTest, ClicksQuitOnlyFromTheOkButtonAndOnlyWithThePageBridge) {
  const struct {
    const char* bridge;  // script that sets up ORVEL_native before the click
    const char* target;
    const char* quit_calls;
  } cases[] = {
      {"0", "error-ok", "[0]"},
      {"0", "network-error-buttons", "[]"},
      {"0", "page-container", "[]"},
      {"ORVEL_native = undefined; 0", "error-ok", "[]"},
      {"ORVEL_native = {}; 0", "error-ok", "[]"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(page_, std::string("quitCalls = []; ") + c.bridge), "0");
    EXPECT_EQ(Click(c.target), c.quit_calls) << c.bridge << " / " << c.target;
    ASSERT_EQ(Run(page_,
                  "ORVEL_native = {quit: function () { quitCalls.push(arguments.length); }}; 0"),
              "0");
  }
  EXPECT_EQ(Run(page_, "quitCalls = []; listeners.click({target: null}); quitCalls"), "[]");
}

}  // namespace
