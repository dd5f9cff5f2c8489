/*
 * Tests that the renderer-process application passes each engine callback to an ordered set of
 * delegates, all of which append to one log owned by the test. Notifications reach every delegate
 * in the order they were added. The load-handler query and the process-message query stop at the
 * first delegate that answers, and each has a "not handled" result when none does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cef/cef_process_message.h"
#include "platform/cef/sim/engine_threads.h"
#include "shell/renderer_process_app.h"

namespace {

class TestLoadHandler : public CefLoadHandler {
  IMPLEMENT_REFCOUNTING(TestLoadHandler);
};

// handles is what OnProcessMessageReceived returns; load_handler is what GetLoadHandler returns,
// null by default.
class RecordingRenderDelegate : public client::RendererProcessDelegate {
 public:
  RecordingRenderDelegate(std::string name,
                          std::vector<std::string>* log,
                          bool handles = false,
                          CefRefPtr<CefLoadHandler> load_handler = nullptr)
      : name_(std::move(name)), log_(log), handles_(handles), load_handler_(load_handler) {}

  void OnWebKitInitialized(CefRefPtr<client::RendererProcessApp>) override {
    log_->push_back(name_ + ":webkit");
  }
  void OnContextCreated(CefRefPtr<client::RendererProcessApp>,
                        CefRefPtr<CefBrowser>,
                        CefRefPtr<CefFrame>,
                        CefRefPtr<CefV8Context>) override {
    log_->push_back(name_ + ":context");
  }
  CefRefPtr<CefLoadHandler> GetLoadHandler(CefRefPtr<client::RendererProcessApp>) override {
    log_->push_back(name_ + ":load");
    // A null handler lets the application ask the next delegate.
    return load_handler_;
  }
  bool OnProcessMessageReceived(CefRefPtr<client::RendererProcessApp>,
                                CefRefPtr<CefBrowser>,
                                CefRefPtr<CefFrame>,
                                CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    log_->push_back(name_ + ":" + message->GetName().ToString());
    // Returning true ends the message's dispatch, so later delegates do not see it.
    return handles_;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  bool handles_;
  CefRefPtr<CefLoadHandler> load_handler_;
  IMPLEMENT_REFCOUNTING(RecordingRenderDelegate);
};

// The test's thread is the renderer's main thread, as in a renderer process.
class RendererProcessAppTest : public testing::Test {
 protected:
  static cef_sim::EngineThreadsOptions RendererProcess() {
    cef_sim::EngineThreadsOptions options;
    options.renderer_process = true;
    return options;
  }
  // Built before each test body with the renderer option set, so the simulated threads match a
  // renderer process.
  cef_sim::ScopedEngineThreads threads_{RendererProcess()};
};

TEST_F(RendererProcessAppTest, ForwardsToDelegatesInTheOrderTheyWereAdded) {
  std::vector<std::string> log;
  CefRefPtr<CefLoadHandler> handler = new TestLoadHandler();
  // Made before "first" but added after it, so only the order of Add decides the call order.
  CefRefPtr<RecordingRenderDelegate> second =
      new RecordingRenderDelegate("second", &log, true, handler);
  CefRefPtr<RecordingRenderDelegate> first = new RecordingRenderDelegate("first", &log);
  client::RendererDelegateSet delegates;
  delegates.Add(first);
  delegates.Add(second);
  // "third" would also handle messages, but "second" answers first, so it is never asked.
  delegates.Add(new RecordingRenderDelegate("third", &log, true));
  CefRefPtr<client::RendererProcessApp> app = new client::RendererProcessApp(std::move(delegates));
  EXPECT_EQ(app->GetRenderProcessHandler().get(), app.get());
  // A renderer-process app has no browser-process handler.
  EXPECT_EQ(app->GetBrowserProcessHandler().get(), nullptr);

  app->OnWebKitInitialized();
  // Null arguments are enough here, since the recording delegates ignore everything but the
  // message.
  app->OnContextCreated(nullptr, nullptr, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"first:webkit", "second:webkit", "third:webkit",
                                           "first:context", "second:context", "third:context"}));

  log.clear();
  // "first" returns null, so "second"'s handler is returned and "third" is not asked.
  EXPECT_EQ(app->GetLoadHandler().get(), handler.get());
  EXPECT_TRUE(app->OnProcessMessageReceived(nullptr, nullptr, PID_BROWSER,
                                            CefProcessMessage::Create("SetOrvelConfiguration")));
  EXPECT_EQ(log,
            (std::vector<std::string>{"first:load", "second:load", "first:SetOrvelConfiguration",
                                      "second:SetOrvelConfiguration"}));
}

TEST_F(RendererProcessAppTest, MessageNoDelegateHandlesIsNotHandled) {
  std::vector<std::string> log;
  client::RendererDelegateSet delegates;
  delegates.Add(new RecordingRenderDelegate("only", &log));
  CefRefPtr<client::RendererProcessApp> app = new client::RendererProcessApp(std::move(delegates));
  // The only delegate declines the message, so it is reported as not handled.
  EXPECT_FALSE(app->OnProcessMessageReceived(nullptr, nullptr, PID_BROWSER,
                                             CefProcessMessage::Create("unknown")));
  EXPECT_EQ(app->GetLoadHandler().get(), nullptr);
  // The log follows the call order: the message is dispatched before the load handler is asked.
  EXPECT_EQ(log, (std::vector<std::string>{"only:unknown", "only:load"}));

  CefRefPtr<client::RendererProcessApp> empty =
      new client::RendererProcessApp(client::RendererDelegateSet());
  // With no delegates, a message is not handled.
  EXPECT_FALSE(empty->OnProcessMessageReceived(nullptr, nullptr, PID_BROWSER,
                                               CefProcessMessage::Create("unknown")));
}

}  // namespace
