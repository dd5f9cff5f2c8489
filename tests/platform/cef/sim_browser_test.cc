/*
 * Checks the simulated browser, frames and host that stand in for the engine's objects. The main
 * frame records the messages sent through it, the scripts it executes and the URL it loads, and an
 * optional runner sees each script after it is recorded. The browser reaches subframes by name or
 * identifier, and its host looks live browsers up by identifier and records close requests without
 * acting on them. Each test reaches one SimBrowser through the engine's interfaces and then reads
 * what happened back through the simulator's own record accessors.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/cef/cef_browser.h"
#include "platform/cef/sim/sim_browser.h"

namespace {

TEST(SimBrowserTest, FramesRecordMessagesScriptsAndLoads) {
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(7);
  // The same object is used through the engine's interface, so these calls go where production
  // code's calls would.
  CefRefPtr<CefBrowser> as_engine = browser.get();
  CefRefPtr<CefFrame> frame = as_engine->GetMainFrame();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->IsMain());
  EXPECT_TRUE(frame->GetBrowser()->IsSame(as_engine));
  EXPECT_EQ(frame->GetBrowser()->GetIdentifier(), 7);

  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("AddLogAppender");
  message->GetArgumentList()->SetString(0, "ERROR");
  message->GetArgumentList()->SetString(1, "line 1");
  frame->SendProcessMessage(PID_RENDERER, message);
  // Sending hands the message over and leaves the caller's handle invalid, which is why the
  // repeated send below records nothing.
  EXPECT_FALSE(message->IsValid());  // handed over
  frame->ExecuteJavaScript("alert('x');", "https://exam.example/", 0);
  // LoadURL updates the frame's URL at once, as GetURL shows below.
  frame->LoadURL("https://exam.example/next");

  // Each record keeps the target process and the message, whose arguments stay readable even
  // though the sender's handle was invalidated.
  auto sent = browser->main_frame()->sent_messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, PID_RENDERER);
  EXPECT_EQ(sent[0].message->GetName().ToString(), "AddLogAppender");
  EXPECT_EQ(sent[0].message->GetArgumentList()->GetString(1).ToString(), "line 1");
  auto scripts = browser->main_frame()->executed_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].code, "alert('x');");
  EXPECT_EQ(scripts[0].script_url, "https://exam.example/");
  EXPECT_EQ(scripts[0].start_line, 0);
  EXPECT_EQ(frame->GetURL().ToString(), "https://exam.example/next");

  // A script runner sees each script after it was recorded; no page, no script context.
  std::vector<std::string> ran;
  // The runner is set after the first script, so it sees only the second, while both stay in
  // executed_scripts.
  browser->main_frame()->SetScriptRunner(
      [&ran](const cef_sim::ExecutedScript& script) { ran.push_back(script.code); });
  frame->ExecuteJavaScript("1+1", "", 0);
  EXPECT_EQ(ran, std::vector<std::string>{"1+1"});
  EXPECT_EQ(browser->main_frame()->executed_scripts().size(), 2u);
  // No V8 context exists, because no page backs the frame.
  EXPECT_FALSE(frame->GetV8Context());

  // Sending a message a second time does nothing.
  frame->SendProcessMessage(PID_RENDERER, message);
  EXPECT_EQ(browser->main_frame()->sent_messages().size(), 1u);
}

TEST(SimBrowserTest, MainFrameCanBeMissing) {
  // false builds the browser without a main frame, which leaves the frame count at 0.
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(1, false);
  EXPECT_FALSE(browser->GetMainFrame());
  EXPECT_EQ(browser->GetFrameCount(), 0u);
  CefRefPtr<cef_sim::SimFrame> frame = browser->CreateMainFrame();
  EXPECT_TRUE(browser->GetMainFrame());
  // Removing the main frame invalidates it and detaches it from its browser.
  browser->RemoveMainFrame();
  EXPECT_FALSE(browser->GetMainFrame());
  EXPECT_FALSE(frame->IsValid());
  EXPECT_FALSE(frame->GetBrowser());
}

TEST(SimBrowserTest, FramesByNameAndIdentifier) {
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(3);
  // The named subframe is the second frame, and its parent is the main frame.
  CefRefPtr<cef_sim::SimFrame> sub = browser->AddSubFrame("ads");
  EXPECT_EQ(browser->GetFrameCount(), 2u);
  EXPECT_EQ(browser->GetFrameByName("ads").get(), static_cast<CefFrame*>(sub.get()));
  EXPECT_EQ(browser->GetFrameByIdentifier(sub->GetIdentifier()).get(),
            static_cast<CefFrame*>(sub.get()));
  EXPECT_FALSE(sub->IsMain());
  EXPECT_TRUE(sub->GetParent()->IsMain());
  EXPECT_TRUE(browser->GetHost()->GetBrowser()->IsSame(browser.get()));
}

TEST(SimBrowserTest, HostFindsBrowsersAndRecordsCloseRequests) {
  // A minimal client, used only to check that the host returns the same object.
  class Client : public CefClient {
    IMPLEMENT_REFCOUNTING(Client);
  };
  {
    CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(42);
    CefRefPtr<CefClient> client(new Client);
    browser->SetClient(client);
    // Lookup by identifier finds a live browser; an unknown identifier gives a null reference.
    EXPECT_TRUE(CefBrowserHost::GetBrowserByIdentifier(42)->IsSame(browser.get()));
    EXPECT_FALSE(CefBrowserHost::GetBrowserByIdentifier(43));
    CefRefPtr<CefBrowserHost> host = browser->GetHost();
    EXPECT_EQ(host->GetClient().get(), client.get());
    EXPECT_EQ(host->GetWindowHandle(), nullptr);
    // Each CloseBrowser call is recorded with its force flag, in call order, and the browser stays
    // valid.
    host->CloseBrowser(false);
    host->CloseBrowser(true);
    EXPECT_EQ(browser->close_requests(), (std::vector<bool>{false, true}));
    // Close invalidates the browser and removes it from the identifier lookup.
    browser->Close();
    EXPECT_FALSE(browser->IsValid());
    EXPECT_FALSE(CefBrowserHost::GetBrowserByIdentifier(42));
  }
  {
    // Dropping the only reference at the end of this scope also removes the browser from the
    // lookup.
    CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(44);
  }
  EXPECT_FALSE(CefBrowserHost::GetBrowserByIdentifier(44));  // released
}

TEST(SimBrowserTest, MessagesFromManyThreadsAreAllRecordedInOrderPerThread) {
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(1);
  std::vector<std::thread> threads;
  // Four threads send 50 messages each, for 200 in all, tagging each with the thread's number and
  // its own index.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        auto message = CefProcessMessage::Create("m");
        message->GetArgumentList()->SetInt(0, t);
        message->GetArgumentList()->SetInt(1, i);
        browser->GetMainFrame()->SendProcessMessage(PID_RENDERER, message);
      }
    });
  }
  for (auto& t : threads) t.join();
  auto sent = browser->main_frame()->sent_messages();
  ASSERT_EQ(sent.size(), 200u);
  // next[t] is the index expected next from thread t. Threads may interleave in the record, but
  // each thread's messages must appear as 0, 1, 2 and so on.
  int next[4] = {};
  for (const auto& s : sent) {
    int t = s.message->GetArgumentList()->GetInt(0);
    EXPECT_EQ(s.message->GetArgumentList()->GetInt(1), next[t]++);
  }
}

}  // namespace
