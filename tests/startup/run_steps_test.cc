// The steps through the running program stop at the first fault: a step that fails, however it
// fails, ends the program at once, no later step runs, and the fault's own failure is all that is
// reported. The failures are caught here and read back, so these tests pass when RunSteps does
// that; a program that went on would run until the two-minute limit of the fresh process.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/site_map.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_main_site.h"

namespace {

using Strings = std::vector<std::string>;

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kNext[] = "https://www.orvelcorvane.com/loader/next.html";

class RunStepsTest : public orvel_test::RunMainSiteTest {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader);
    cef_sim::SetSitePage(kLoader, R"(<html><head><title>Test</title></head><body>
<a id="next" href="next.html">Next</a></body></html>)");
    cef_sim::SetSitePage(kNext, "<html><head><title>Next</title></head><body></body></html>");
  }

  // Runs the program with `first` as the first step and a second step for the next page, which
  // must never run; the failure messages reported meanwhile, kept from the test's record.
  Strings FailuresWhenTheFirstStepIs(const Step& first) {
    ::testing::TestPartResultArray results;
    int later_steps = 0;
    {
      ::testing::ScopedFakeTestPartResultReporter capture(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
      RunSteps({first, [&](const cef_sim::RendererPageReport&) {
                  ++later_steps;
                  ADD_FAILURE() << "a step after the failed one ran";
                  return true;
                }});
    }
    EXPECT_EQ(later_steps, 0);
    Strings failures;
    for (int i = 0; i < results.size(); ++i) {
      if (results.GetTestPartResult(i).failed())
        failures.push_back(results.GetTestPartResult(i).message());
    }
    return failures;
  }
};

// An expectation fails in a step whose next page is already on its way.
TEST_F(RunStepsTest, AFailedExpectationEndsTheProgramBeforeTheNextPage) {
  RUN_IN_FRESH_PROCESS();
  const Strings failures = FailuresWhenTheFirstStepIs([](const cef_sim::RendererPageReport& page) {
    EXPECT_TRUE(cef_sim::FireClick(page.browser_id, "next"));
    EXPECT_TRUE(page.url.empty()) << "the step's own fault";
    return true;
  });
  ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
  EXPECT_NE(failures[0].find("the step's own fault"), std::string::npos) << failures[0];
}

// An assertion fails in a helper the step calls, and no further page would ever come.
TEST_F(RunStepsTest, AFailedAssertionEndsTheProgramWhenNoPageWouldCome) {
  RUN_IN_FRESH_PROCESS();
  const Strings failures = FailuresWhenTheFirstStepIs([](const cef_sim::RendererPageReport& page) {
    [&] { ASSERT_TRUE(page.url.empty()) << "the helper's own fault"; }();
    return true;
  });
  ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
  EXPECT_NE(failures[0].find("the helper's own fault"), std::string::npos) << failures[0];
}

// A step lets an exception out.
TEST_F(RunStepsTest, AnExceptionEndsTheProgram) {
  RUN_IN_FRESH_PROCESS();
  const Strings failures =
      FailuresWhenTheFirstStepIs([](const cef_sim::RendererPageReport&) -> bool {
        throw std::runtime_error("the step's own exception");
      });
  ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
  EXPECT_NE(failures[0].find("the step's own exception"), std::string::npos) << failures[0];
}

// A step fails on a page it lets go by.
TEST_F(RunStepsTest, AFailureOnAPageLetGoByEndsTheProgram) {
  RUN_IN_FRESH_PROCESS();
  const Strings failures = FailuresWhenTheFirstStepIs([](const cef_sim::RendererPageReport& page) {
    EXPECT_NE(page.url, kLoader) << "the step's fault on a page it does not take";
    return false;
  });
  ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
  EXPECT_NE(failures[0].find("on a page it does not take"), std::string::npos) << failures[0];
}

}  // namespace
