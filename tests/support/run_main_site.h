// The program through RunMain on a site of the test's, with renderer children. Steps run on the
// UI thread as the renderers report committed pages: a page commits after every message its
// renderer sent before it was handled, so no step waits on time.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/site_map.h"
#include "tests/support/entry_point.h"
#include "tests/support/fresh_process.h"

namespace orvel_test {

class RunMainSiteTest : public EntryPointTest {
 protected:
  // One step: false to let a page go by, true once it took its page.
  using Step = std::function<bool(const cef_sim::RendererPageReport&)>;

  // In the test's own process only: the installed program with `loader` as the testing
  // application's address, and an empty site map.
  void SetUpSite(const std::string& loader) {
    EntryPointTest::SetUp();
    if (HasFatalFailure()) return;
    WriteConfiguration(std::string(R"({"toolkitUrl": ")") + loader +
                       R"(", "config": {"baseUrl": ")" + loader + R"("}})");
    cef_sim::SetStartRenderers(true);
    cef_sim::ClearSiteMap();
  }
  void TearDown() override {
    if (InFreshProcessChild()) cef_sim::SetRendererPageObserver(nullptr);
    EntryPointTest::TearDown();
  }

  // Runs the program; each reported page is offered to the next step. The last step ends the
  // program; a step that failed closes every window at once (the next page may never come).
  // Expects exit code 0 and every step to have taken its page.
  void RunSteps(const std::vector<Step>& steps) {
    std::vector<std::string> steps_done;
    cef_sim::SetRendererPageObserver([&](const cef_sim::RendererPageReport& page) {
      if (steps_done.size() < steps.size() && steps[steps_done.size()](page))
        steps_done.push_back(page.url.substr(0, 60));
      if (::testing::Test::HasFailure()) Manager()->CloseAllWindows(true);
    });
    EXPECT_EQ(RunProgram(), 0);
    cef_sim::SetRendererPageObserver(nullptr);
    EXPECT_EQ(steps_done.size(), steps.size()) << ::testing::PrintToString(steps_done);
  }
};

}  // namespace orvel_test
