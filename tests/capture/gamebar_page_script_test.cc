// The blocking page's own script, run on V8: its OK button quits through the page bridge.
#include <gtest/gtest.h>

#include <string>

#include "lockdown/gamebar_usage_page.h"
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

std::string PageScript() {
  const std::string page(GamebarUsagePage, GamebarUsagePage_size);
  const size_t start = page.find("<script>");
  const size_t end = page.find("</script>");
  if (start == std::string::npos || end == std::string::npos) return std::string();
  return page.substr(start + 8, end - start - 8);
}

class GamebarPageScriptTest : public v8_test::V8Test {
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

TEST_F(GamebarPageScriptTest, OkButtonQuitsWithoutArgument) {
  EXPECT_EQ(Click("error-ok"), "[0]");
}

TEST_F(GamebarPageScriptTest, OtherClicksDoNothing) {
  EXPECT_EQ(Click("page-container"), "[]");
  EXPECT_EQ(Run(page_, "listeners.click({target: null}); quitCalls"), "[]");
}

TEST_F(GamebarPageScriptTest, WithoutThePageBridgeTheButtonDoesNothing) {
  ASSERT_EQ(Run(page_, "ORVEL_native = undefined; 0"), "0");
  EXPECT_EQ(Click("error-ok"), "[]");
  ASSERT_EQ(Run(page_, "ORVEL_native = {}; 0"), "0");
  EXPECT_EQ(Click("error-ok"), "[]");
}

}  // namespace
