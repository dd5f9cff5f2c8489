// A page object that exists before the page script runs is extended, not replaced.
#include <gtest/gtest.h>

#include "bridge/app_code.h"
#include "common/page_bridge.h"
#include "tests/platform/cef/v8/v8_test_support.h"

namespace orvel_test {
namespace {

using PresetPageObjectTest = v8_test::V8Test;

TEST_F(PresetPageObjectTest, AnExistingPageObjectIsExtended) {
  CefRefPtr<v8_test::RecordingHandler> natives = new v8_test::RecordingHandler;
  ASSERT_TRUE(CefRegisterExtension(client::PageBridge::kExtensionName,
                                   std::string(client::app_code, client::app_code_size), natives));
  // V8 runs the newest extension first: this one, before the page script.
  ASSERT_TRUE(CefRegisterExtension(
      "test/preset_page_object",
      "var ORVEL_native = {preset: 'kept'}; var presetObject = ORVEL_native;", nullptr));
  CefRefPtr<CefV8Context> page = NewContext();
  EXPECT_EQ(Run(page, "presetObject === ORVEL_native"), "true");
  EXPECT_EQ(Run(page, "Object.keys(ORVEL_native).join()"),
            "\"preset,emit,bounce,sendEvent,quit,sendPlatformInfo,parseSecurityDetails,"
            "initialize\"");
  Run(page, "ORVEL_native.quit(0)");
  EXPECT_EQ(natives->CallTexts(), std::vector<std::string>{"quit(int:0)"});
}

}  // namespace
}  // namespace orvel_test
