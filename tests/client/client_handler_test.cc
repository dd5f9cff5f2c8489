// The client handlers' answers that need no page: the start address, the echo answers, the
// permission, drag, focus and keyboard answers, the kinds of client, and the log stream a closing
// browser leaves alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/default_client_handler.h"
#include "client/orvel_autofill_disabler.h"
#include "client/orvel_media_permission_handler.h"
#include "client/windowed_client_handler.h"
#include "config/log_proxy_appender.h"
#include "config/log_setup.h"
#include "platform/cef/cef_shared_process_message_builder.h"
#include "platform/cef/sim/command_line_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "shell/orvel_browser_delegate.h"
#include "startup/browser_delegates.h"
#include "startup/program_shell_delegate.h"
#include "tests/client/client_test_support.h"
#include "tests/shell/root_window_fakes.h"

namespace {

using client::ClientHandler;
using client::DefaultClientHandler;
using client::WindowedClientHandler;
using orvel_test::RecordingWindow;

class ClientHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    cef_sim::ResetGlobalCommandLine();
    orvel_test::SetToolkitUrl(orvel_test::kTrustedToolkitUrl);
  }
  void TearDown() override {
    cef_sim::RunUntilIdle();
    cef_sim::ResetGlobalCommandLine();
  }

  static void SetSwitches(std::vector<std::string> switches) {
    switches.insert(switches.begin(), "app");
    cef_sim::SetGlobalCommandLine(switches);
  }
  CefRefPtr<WindowedClientHandler> MakeHandler(const std::string& startup_url = "") {
    return new WindowedClientHandler(&window_, true, startup_url);
  }

  cef_sim::ScopedEngineThreads threads_;
  orvel_test::FakeMainMessageLoop loop_;
  orvel_test::FakeMainContext context_;
  RecordingWindow window_;
};

// --- Start address ---

TEST_F(ClientHandlerTest, StartAddressIsTheLoaderAddressWithTheSwitchesSuffix) {
  const std::string loader = OrvelConfiguration::Instance().GetLoaderUrl();
  ASSERT_EQ(loader, orvel_test::kTrustedToolkitUrl);
  struct Case {
    std::vector<std::string> switches;
    std::string expected;
  };
  const Case cases[] = {
      {{}, loader},
      {{"--orvel-readiness"}, loader + "#readiness-check"},
      {{"--orvel-readiness", "--orvel-json-preview=abc"}, loader + "#readiness-check"},
      {{"--orvel-json-preview=abc"}, loader + "?preview=abc"},
      {{"--orvel-json-preview"}, loader + "?preview="},
      {{"--orvel-url-preview=x"}, loader},
  };
  for (const Case& c : cases) {
    SetSwitches(c.switches);
    EXPECT_EQ(MakeHandler()->startup_url(), c.expected)
        << testing::PrintToString(c.switches);
  }
}

TEST_F(ClientHandlerTest, StartAddressArgumentHasNoEffect) {
  EXPECT_EQ(MakeHandler("https://elsewhere.example/")->startup_url(),
            MakeHandler("")->startup_url());
}

TEST_F(ClientHandlerTest, StartAddressIsLoggedWithItsUserInformationMasked) {
  orvel_test::SetToolkitUrl("https://exam-user:pa55word@toolkit.example/load/");
  cef_sim::ScopedLogCapture capture;
  MakeHandler();
  EXPECT_TRUE(capture.Contains("Loading start URL [https://********@toolkit.example/load/]"));
  for (const cef_sim::LogRecord& record : capture.records())
    EXPECT_EQ(cef_sim::FormatLogRecord(record).find("pa55word"), std::string::npos);
}

// --- Echo answers ---

std::vector<uint8_t> Record(int64_t value, int64_t sent, size_t size) {
  std::vector<uint8_t> bytes(size, 0xAB);
  std::memcpy(bytes.data(), &value, sizeof value);
  std::memcpy(bytes.data() + 8, &sent, sizeof sent);
  return bytes;
}

struct EchoAnswer {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<EchoAnswer> Answers(CefRefPtr<cef_sim::SimFrame> frame) {
  std::vector<EchoAnswer> answers;
  for (const cef_sim::SentProcessMessage& sent : frame->sent_messages()) {
    EXPECT_EQ(sent.target, PID_RENDERER);
    EchoAnswer answer{sent.message->GetName().ToString(), {}};
    if (CefRefPtr<CefSharedMemoryRegion> region = sent.message->GetSharedMemoryRegion()) {
      const auto* data = static_cast<const uint8_t*>(region->Memory());
      answer.bytes.assign(data, data + region->Size());
    } else if (CefRefPtr<CefListValue> args = sent.message->GetArgumentList()) {
      CefRefPtr<CefBinaryValue> binary = args->GetBinary(0);
      if (binary) {
        const auto* data = static_cast<const uint8_t*>(binary->GetRawData());
        answer.bytes.assign(data, data + binary->GetSize());
      }
    }
    answers.push_back(std::move(answer));
  }
  return answers;
}

int64_t Field(const std::vector<uint8_t>& bytes, int index) {
  int64_t value;
  std::memcpy(&value, bytes.data() + 8 * index, sizeof value);
  return value;
}

TEST_F(ClientHandlerTest, EchoAnswersCarryTheValueAndTheTransitTime) {
  CefRefPtr<WindowedClientHandler> handler = MakeHandler();
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(1);
  CefRefPtr<cef_sim::SimFrame> frame = browser->main_frame();

  for (size_t size : {size_t{16}, size_t{40}}) {
    frame->ClearRecords();
    const std::vector<uint8_t> record = Record(77, 1000, size);
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("testSendProcessMessage");
    message->GetArgumentList()->SetBinary(0, CefBinaryValue::Create(record.data(), size));
    handler->EchoTestProcessMessage(frame, message, 1500);

    CefRefPtr<CefSharedProcessMessageBuilder> builder =
        CefSharedProcessMessageBuilder::Create("testSendSMRProcessMessage", size);
    std::memcpy(builder->Memory(), record.data(), size);
    handler->EchoTestSharedMemoryMessage(frame, builder->Build(), 1600);

    const std::vector<EchoAnswer> answers = Answers(frame);
    ASSERT_EQ(answers.size(), 2u) << size;
    EXPECT_EQ(answers[0].name, "testSendProcessMessage");
    EXPECT_EQ(answers[1].name, "testSendSMRProcessMessage");
    for (const EchoAnswer& answer : answers) {
      ASSERT_EQ(answer.bytes.size(), std::max<size_t>(size, 24));
      EXPECT_EQ(Field(answer.bytes, 0), 77);
      EXPECT_GT(Field(answer.bytes, 2), 0);
      for (size_t i = 24; i < answer.bytes.size(); ++i) EXPECT_EQ(answer.bytes[i], 0);
    }
    EXPECT_EQ(Field(answers[0].bytes, 1), 500);
    EXPECT_EQ(Field(answers[1].bytes, 1), 600);
  }
}

TEST_F(ClientHandlerTest, EchoOfAShortOrForeignArgumentIsNotAnswered) {
  CefRefPtr<WindowedClientHandler> handler = MakeHandler();
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(1);
  CefRefPtr<cef_sim::SimFrame> frame = browser->main_frame();
  const std::vector<uint8_t> short_record(15, 1);

  struct Case {
    const char* name;
    std::function<CefRefPtr<CefProcessMessage>()> make;
  };
  const Case cases[] = {
      {"no argument", [] { return CefProcessMessage::Create("testSendProcessMessage"); }},
      {"string argument",
       [] {
         auto m = CefProcessMessage::Create("testSendProcessMessage");
         m->GetArgumentList()->SetString(0, "0123456789abcdefghij");
         return m;
       }},
      {"15 bytes",
       [&] {
         auto m = CefProcessMessage::Create("testSendProcessMessage");
         m->GetArgumentList()->SetBinary(
             0, CefBinaryValue::Create(short_record.data(), short_record.size()));
         return m;
       }},
  };
  for (const Case& c : cases) {
    cef_sim::ScopedLogCapture capture;
    handler->EchoTestProcessMessage(frame, c.make(), 1);
    EXPECT_TRUE(capture.Contains("not answered", cef_logging::LOGGING_WARNING)) << c.name;
  }

  // Shared memory: too short, and a message without any region.
  cef_sim::ScopedLogCapture capture;
  CefRefPtr<CefSharedProcessMessageBuilder> builder =
      CefSharedProcessMessageBuilder::Create("testSendSMRProcessMessage", 15);
  handler->EchoTestSharedMemoryMessage(frame, builder->Build(), 1);
  handler->EchoTestSharedMemoryMessage(
      frame, CefProcessMessage::Create("testSendSMRProcessMessage"), 1);
  EXPECT_EQ(capture.Count("not answered"), 2u);
  EXPECT_TRUE(frame->sent_messages().empty());
}

// --- Permissions ---

TEST_F(ClientHandlerTest, MediaAccessIsGrantedExactlyAsRequestedAndPromptsAccepted) {
  CefRefPtr<WindowedClientHandler> handler = MakeHandler();
  CefRefPtr<CefPermissionHandler> permissions = handler->GetPermissionHandler();
  ASSERT_TRUE(permissions);
  EXPECT_NE(permissions.get(), handler->GetPermissionHandler().get()) << "a new one per call";

  const uint32_t both =
      CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE | CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE;
  CefRefPtr<orvel_test::RecordingMediaCallback> media = new orvel_test::RecordingMediaCallback;
  cef_sim::ScopedLogCapture capture;
  EXPECT_TRUE(permissions->OnRequestMediaAccessPermission(nullptr, nullptr, "https://a.example",
                                                          both, media));
  EXPECT_TRUE(permissions->OnRequestMediaAccessPermission(
      nullptr, nullptr, "https://a.example", CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE, media));
  EXPECT_EQ(media->granted,
            (std::vector<uint32_t>{both, CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE}));
  EXPECT_TRUE(capture.Contains(
      "Media access request from https://a.example with permissions mask: [3]"));

  CefRefPtr<orvel_test::RecordingPromptCallback> prompt = new orvel_test::RecordingPromptCallback;
  EXPECT_TRUE(permissions->OnShowPermissionPrompt(nullptr, 42, "https://b.example", 0x40, prompt));
  EXPECT_EQ(prompt->results, std::vector<cef_permission_request_result_t>{
                                 CEF_PERMISSION_RESULT_ACCEPT});
  EXPECT_TRUE(capture.Contains("Permission prompt (id=42) from https://b.example with "
                               "permissions: [64]"));
}

// --- Drag, focus, keyboard, cursor ---

// A dragged link, or a page fragment.
CefRefPtr<CefDragData> MakeDragData(bool fragment) {
  CefRefPtr<CefDragData> data = CefDragData::Create();
  if (!fragment) data->SetLinkURL("https://elsewhere.example/");
  data->SetFragmentText("text");
  return data;
}

TEST_F(ClientHandlerTest, DraggedLinksAreRefused) {
  CefRefPtr<WindowedClientHandler> handler = MakeHandler();
  struct Case {
    uint32_t mask;
    bool fragment;
    bool refused;
  };
  const Case cases[] = {
      {DRAG_OPERATION_LINK, false, true},
      {DRAG_OPERATION_COPY | DRAG_OPERATION_LINK, false, true},
      {DRAG_OPERATION_EVERY, false, true},
      {DRAG_OPERATION_LINK, true, false},
      {DRAG_OPERATION_COPY | DRAG_OPERATION_MOVE, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(handler->OnDragEnter(nullptr, MakeDragData(c.fragment),
                                   static_cast<cef_drag_operations_mask_t>(c.mask)),
              c.refused)
        << c.mask << " fragment " << c.fragment;
  }
}

TEST_F(ClientHandlerTest, NoActivateHoldsFocusBackUntilTheFirstLoadEnds) {
  for (bool no_activate : {false, true}) {
    SetSwitches(no_activate ? std::vector<std::string>{"--no-activate"}
                            : std::vector<std::string>{});
    CefRefPtr<WindowedClientHandler> handler = MakeHandler();
    CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(3);
    window_.refuse_focus = false;

    EXPECT_EQ(handler->ShouldActivate(), !no_activate);
    EXPECT_EQ(handler->OnSetFocus(browser, FOCUS_SOURCE_SYSTEM), no_activate);
    handler->OnLoadingStateChange(browser, true, false, false);
    EXPECT_EQ(handler->ShouldActivate(), !no_activate) << "still loading";
    handler->OnLoadingStateChange(browser, false, false, false);
    EXPECT_TRUE(handler->ShouldActivate());
    EXPECT_FALSE(handler->OnSetFocus(browser, FOCUS_SOURCE_SYSTEM));
    // After the first load the window decides.
    window_.refuse_focus = true;
    EXPECT_TRUE(handler->OnSetFocus(browser, FOCUS_SOURCE_NAVIGATION));
  }
}

TEST_F(ClientHandlerTest, KeysAreOnlyLoggedAndCursorChangesSwallowedOnRequest) {
  CefRefPtr<WindowedClientHandler> handler = MakeHandler();
  CefKeyEvent event;
  event.native_key_code = 0x1e;
  event.windows_key_code = 0x41;
  event.unmodified_character = u'a';
  event.modifiers = EVENTFLAG_CONTROL_DOWN;
  cef_sim::ScopedLogCapture capture;
  bool shortcut = false;
  EXPECT_FALSE(handler->OnPreKeyEvent(nullptr, event, nullptr, &shortcut));
  EXPECT_TRUE(capture.Contains(
      "PreKeyEvent key code = 1e, windows key code 41, unmodified_character 61"));
  EXPECT_TRUE(capture.Contains("Key modifiers:  alt: 0 command: 0 control: 1"));
  EXPECT_FALSE(handler->OnKeyEvent(nullptr, event, nullptr));

  EXPECT_FALSE(handler->OnCursorChange(nullptr, nullptr, CT_HAND, CefCursorInfo()));
  SetSwitches({"--mouse-cursor-change-disabled"});
  EXPECT_TRUE(MakeHandler()->OnCursorChange(nullptr, nullptr, CT_HAND, CefCursorInfo()));
}

TEST_F(ClientHandlerTest, UnresponsiveRendererIsLeftToTheEngineAndDetectProcessesOnlyLogs) {
  CefRefPtr<WindowedClientHandler> handler = MakeHandler();
  EXPECT_FALSE(handler->OnRenderProcessUnresponsive(nullptr, nullptr));
  cef_sim::ScopedLogCapture capture;
  handler->DetectProcesses("notepad.exe");
  EXPECT_TRUE(capture.Contains("DetectProcesses - NOOP"));
}

TEST_F(ClientHandlerTest, WithoutADelegateNotificationsAreDropped) {
  CefRefPtr<WindowedClientHandler> handler = MakeHandler();
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(5);
  handler->OnTitleChange(browser, "first");
  CefRect rect;
  EXPECT_TRUE(handler->GetRootWindowScreenRect(browser, rect));
  EXPECT_EQ(rect, CefRect(1, 2, 3, 4));

  handler->DetachDelegate();
  handler->OnTitleChange(browser, "second");
  handler->OnLoadingStateChange(browser, false, false, false);
  EXPECT_FALSE(handler->GetRootWindowScreenRect(browser, rect));
  window_.refuse_focus = true;
  EXPECT_FALSE(handler->OnSetFocus(browser, FOCUS_SOURCE_SYSTEM));
  cef_sim::RunUntilIdle();
  EXPECT_EQ(window_.names(), std::vector<std::string>{"title first"});
}

// --- Kinds of client ---

TEST_F(ClientHandlerTest, EachKindOfClientKnowsOnlyItself) {
  CefRefPtr<WindowedClientHandler> windowed = MakeHandler();
  CefRefPtr<DefaultClientHandler> plain = new DefaultClientHandler();
  EXPECT_EQ(WindowedClientHandler::GetForClient(windowed).get(), windowed.get());
  EXPECT_FALSE(WindowedClientHandler::GetForClient(plain));
  EXPECT_EQ(DefaultClientHandler::GetForClient(plain).get(), plain.get());
  EXPECT_FALSE(DefaultClientHandler::GetForClient(windowed));
  EXPECT_FALSE(DefaultClientHandler::GetForClient(nullptr));

  // The client interface each hands out.
  EXPECT_TRUE(windowed->GetDisplayHandler());
  EXPECT_TRUE(windowed->GetKeyboardHandler());
  EXPECT_TRUE(windowed->GetDragHandler());
  EXPECT_FALSE(windowed->GetRenderHandler());
  EXPECT_FALSE(windowed->GetJSDialogHandler());
  EXPECT_FALSE(plain->GetDisplayHandler());
  EXPECT_FALSE(plain->GetPermissionHandler());
  EXPECT_TRUE(plain->GetLifeSpanHandler());
  EXPECT_TRUE(plain->GetRequestHandler());
}

TEST_F(ClientHandlerTest, DefaultHandlerTakesTheGlobalStyleUnlessGivenOne) {
  EXPECT_TRUE(DefaultClientHandler().use_alloy_style());  // the context's global style
  EXPECT_FALSE(DefaultClientHandler(false).use_alloy_style());
  EXPECT_TRUE(DefaultClientHandler(true).use_alloy_style());
}

TEST_F(ClientHandlerTest, DefaultPopupHandlingGetsADefaultHandler) {
  client::InstallProgramShellDelegate();  // the manager's pop-up client comes from the program
  context_.use_default_popup = true;
  CefPopupFeatures features;
  CefWindowInfo window_info;
  CefBrowserSettings settings;
  CefRefPtr<CefClient> client = MakeHandler();
  EXPECT_FALSE(context_.GetRootWindowManager()->CreateRootWindowAsPopup(
      false, false, true, false, 1, 2, false, features, window_info, client, settings));
  CefRefPtr<DefaultClientHandler> replaced = DefaultClientHandler::GetForClient(client);
  ASSERT_TRUE(replaced);
  EXPECT_FALSE(replaced->use_alloy_style());

  // A default handler already there is kept.
  context_.GetRootWindowManager()->CreateRootWindowAsPopup(false, true, true, false, 1, 3, false,
                                                           features, window_info, client,
                                                           settings);
  EXPECT_EQ(client.get(), static_cast<CefClient*>(replaced.get()));
}

TEST_F(ClientHandlerTest, BrowserApplicationGetsTheSwitchDelegateThenTheAutofillDisabler) {
  client::BrowserDelegateSet delegates;
  client::CreateBrowserDelegates(delegates);
  ASSERT_EQ(delegates.size(), 2u);
  auto it = delegates.begin();
  EXPECT_TRUE(dynamic_cast<client::OrvelBrowserDelegate*>(it->get()));
  ++it;
  EXPECT_TRUE(dynamic_cast<client::AutofillDisabler*>(it->get()));
}

// --- The page's log stream ---

TEST_F(ClientHandlerTest, ClosingAnotherBrowserLeavesThePagesLogStream) {
  SetUpRootAppender();
  std::shared_ptr<LogProxyAppender> appender = LogProxyAppender::FindRootAppender();
  ASSERT_TRUE(appender);
  CefRefPtr<cef_sim::SimBrowser> page = cef_sim::SimBrowser::Create(1);
  CefRefPtr<cef_sim::SimBrowser> secondary = cef_sim::SimBrowser::Create(2);
  appender->SetBrowser(page);

  CefRefPtr<WindowedClientHandler> handler = MakeHandler();
  EXPECT_FALSE(handler->DoClose(secondary));
  LOG4CXX_WARN(log4cxx::Logger::getLogger("com.orvel.oc.Test"), "after the secondary closed");
  ASSERT_EQ(page->main_frame()->sent_messages().size(), 1u);
  CefRefPtr<CefListValue> args = page->main_frame()->sent_messages()[0].message->GetArgumentList();
  EXPECT_EQ(args->GetString(0).ToString(), "warn");
  EXPECT_NE(args->GetString(1).ToString().find("after the secondary closed"), std::string::npos);

  EXPECT_FALSE(handler->DoClose(page));
  LOG4CXX_WARN(log4cxx::Logger::getLogger("com.orvel.oc.Test"), "after the page closed");
  EXPECT_EQ(page->main_frame()->sent_messages().size(), 1u) << "buffered, not sent";
  EXPECT_FALSE(appender->TakeEntries().empty());
  cef_sim::RunUntilIdle();
  EXPECT_EQ(window_.names(), (std::vector<std::string>{"closing 2", "closing 1"}));
}

}  // namespace
