// The network-error page's own script, run on V8 as a page would run it: its OK button quits
// through the page bridge, nothing else does.
#include <gtest/gtest.h>

#include <string>

#include "client/network_error_page.h"
#include "tests/v8/v8_test_support.h"

namespace {

// A document that keeps its listeners, and a page bridge whose quit counts its arguments.
constexpr char kPageWorld[] = R"JS(
if (typeof window === 'undefined') { this.window = this; }
var listeners = {};
var quitCalls = [];
this.document = {addEventListener: function (type, listener) { listeners[type] = listener; }};
this.ORVEL_native = {quit: function () { quitCalls.push(arguments.length); }};
0;
)JS";

// The script of the page as the browser shows it for a failed address.
std::string PageScript() {
  const std::string page = client::BuildNetworkErrorPage(
      "https://nowhere.example/", "NAME_NOT_RESOLVED: The host name could not be resolved. (-105)");
  const size_t start = page.find("<script>");
  const size_t end = page.find("</script>");
  if (start == std::string::npos || end == std::string::npos) return std::string();
  return page.substr(start + 8, end - start - 8);
}

class NetworkErrorPageScriptTest : public v8_test::V8Test {
 protected:
  void SetUp() override {
    page_ = NewContext("data:text/html;base64,");
    ASSERT_TRUE(page_);
    ASSERT_EQ(Run(page_, kPageWorld), "0");
    ASSERT_FALSE(PageScript().empty());
    ASSERT_EQ(Run(page_, PageScript()).rfind("threw", 0), std::string::npos);
  }

  std::string Click(const std::string& id) {
    return Run(page_, "listeners.click({target: {id: '" + id + "'}}); quitCalls");
  }

  CefRefPtr<CefV8Context> page_;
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
