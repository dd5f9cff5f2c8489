// The program through RunMain on a site of the test's, with renderer children. Steps run on the
// UI thread as the renderers report committed pages: a page commits after every message its
// renderer sent before it was handled, so no step waits on time. The first failed step ends the
// program.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <utility>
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
  // application's address, and a site map of `pages` alone (address, page).
  void SetUpSite(const std::string& loader,
                 const std::vector<std::pair<std::string, std::string>>& pages = {}) {
    EntryPointTest::SetUp();
    if (HasFatalFailure()) return;
    WriteConfiguration(std::string(R"({"toolkitUrl": ")") + loader +
                       R"(", "config": {"baseUrl": ")" + loader + R"("}})");
    cef_sim::SetStartRenderers(true);
    cef_sim::ClearSiteMap();
    for (const auto& [address, page] : pages) cef_sim::SetSitePage(address, page);
  }
  void TearDown() override {
    if (InFreshProcessChild()) cef_sim::SetRendererPageObserver(nullptr);
    EntryPointTest::TearDown();
  }

  // A step for the page at `url` in the program's browser: the first such step to run takes the
  // browser of its page as the program's, later ones only that browser's pages. `action` runs on
  // the page, given the browser.
  Step OnPage(std::string url, std::function<void(int browser_id)> action) {
    return [this, url = std::move(url), action = std::move(action)](
               const cef_sim::RendererPageReport& page) {
      if (page.url != url || (page_browser_id_ != 0 && page.browser_id != page_browser_id_))
        return false;
      page_browser_id_ = page.browser_id;
      action(page_browser_id_);
      return true;
    };
  }

  // Runs the program; each reported page is offered to the next step. The last step ends the
  // program. The first step that fails (an expectation or assertion inside it or inside what it
  // calls, an exception it lets out, or a failure anywhere in the test meanwhile) ends the program
  // at once: every window is closed, again for any page still reported, and no later step runs,
  // so the fault reports itself without waiting for pages that may never come and without the
  // failures of the steps after it. Otherwise expects exit code 0 and every step to have taken
  // its page.
  void RunSteps(const std::vector<Step>& steps) {
    std::vector<std::string> steps_done;
    bool ended = false;
    cef_sim::SetRendererPageObserver([&](const cef_sim::RendererPageReport& page) {
      if (!ended && steps_done.size() < steps.size()) {
        const StepRun run = RunStep(steps[steps_done.size()], page);
        if (run.took) steps_done.push_back(page.url.substr(0, 60));
        if (run.failed || ::testing::Test::HasFailure()) {
          ended = true;
          std::fprintf(stderr,
                       "RunSteps: a failure at step %zu of %zu (page %s); ending the program\n",
                       steps_done.size() + (run.took ? 0 : 1), steps.size(),
                       page.url.substr(0, 60).c_str());
        }
      }
      if (ended) EndProgram();
    });
    const int exit_code = RunProgram();
    cef_sim::SetRendererPageObserver(nullptr);
    if (ended) return;
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(steps_done.size(), steps.size()) << ::testing::PrintToString(steps_done);
  }

 private:
  int page_browser_id_ = 0;  // the program's browser, once a step of OnPage took its page

  struct StepRun {
    bool took = false;
    bool failed = false;
  };

  // Runs one step on this thread. Its failures are reported as usual; whether it had any is told
  // by the step itself, not by the test's record, which a reporter further out may keep apart.
  static StepRun RunStep(const Step& step, const cef_sim::RendererPageReport& page) {
    StepRun run;
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter capture(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      try {
        run.took = step(page);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "the step let an exception out: " << e.what();
      } catch (...) {
        ADD_FAILURE() << "the step let an exception out";
      }
    }
    for (int i = 0; i < results.size(); ++i) {
      const ::testing::TestPartResult& result = results.GetTestPartResult(i);
      if (result.failed()) run.failed = true;
      GTEST_MESSAGE_AT_(result.file_name(), result.line_number(), result.message(),
                        result.type());
    }
    return run;
  }

  // Closes every window of the program without asking its pages.
  static void EndProgram() {
    if (client::RootWindowManager* manager = Manager()) manager->CloseAllWindows(true);
  }
};

}  // namespace orvel_test
