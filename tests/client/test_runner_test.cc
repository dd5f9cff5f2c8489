// The developer test commands on browsers of the simulated engine: what each command does to the
// page, the browser host, the engine's tracing and crash dumps, and the windows it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/test_runner.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_shared_process_message_builder.h"
#include "platform/cef/sim/host_actions_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "shell/root_window_manager.h"
#include "startup/program_shell_delegate.h"
#include "tests/client/engine_client_fixture.h"

namespace {

using client::MakeTestUrl;
using client::RunTest;

constexpr char kPlainPage[] = "https://plain.example/exam";

TEST(TestUrlTest, PathsGoUnderTheHttpsTestOrigin) {
  const std::string origin = MakeTestUrl("");
  EXPECT_EQ(origin.rfind("https://", 0), 0u);
  EXPECT_EQ(origin.back(), '/');
  EXPECT_EQ(MakeTestUrl("other_tests"), origin + "other_tests");
}

TEST(EchoBufferTest, ReadsCreatesAndCopiesBytes) {
  const int64_t record[2] = {7, -9};
  int64_t read[2] = {0, 0};
  EXPECT_TRUE(client::ReadBinaryValueStart(CefBinaryValue::Create(record, 16), read, 16));
  EXPECT_EQ(read[0], 7);
  EXPECT_EQ(read[1], -9);
  EXPECT_FALSE(client::ReadBinaryValueStart(CefBinaryValue::Create(record, 15), read, 16));
  EXPECT_FALSE(client::ReadBinaryValueStart(nullptr, read, 16));

  CefRefPtr<CefBinaryValue> value = client::CreateBinaryValue({1, 2, 3});
  ASSERT_TRUE(value);
  EXPECT_EQ(value->GetSize(), 3u);
  EXPECT_FALSE(client::CreateBinaryValue({}));

  CefRefPtr<CefSharedProcessMessageBuilder> builder =
      CefSharedProcessMessageBuilder::Create("testSendSMRProcessMessage", 4);
  EXPECT_FALSE(client::CopyToSharedMemory(builder, std::vector<uint8_t>(5, 1)));
  EXPECT_TRUE(client::CopyToSharedMemory(builder, {1, 2, 3}));
  const uint8_t* memory = static_cast<const uint8_t*>(builder->Memory());
  EXPECT_EQ(std::vector<uint8_t>(memory, memory + 4), (std::vector<uint8_t>{1, 2, 3, 0}));
  EXPECT_FALSE(client::CopyToSharedMemory(nullptr, {1}));
}

// A main context whose documents folder is known.
class DocumentsContext : public orvel_test::FakeMainContext {
 public:
  std::string GetDownloadPath(const std::string& file_name) override {
    return "C:\\Users\\candidate\\Documents\\" + file_name;
  }
};

// A root window of the manager that hosts an engine browser, with a device scale factor.
class HostingRootWindow : public orvel_test::FakeRootWindow {
 public:
  CefRefPtr<CefBrowser> GetBrowser() const override { return hosted; }
  std::optional<float> GetDeviceScaleFactor() const override { return 2.5f; }
  static inline CefRefPtr<CefBrowser> hosted;
};

CefRefPtr<client::RootWindow> MakeHostingRootWindow(bool, bool) { return new HostingRootWindow; }

class TestRunnerTest : public orvel_test::EngineClientTest {
 protected:
  void SetUp() override {
    EngineClientTest::SetUp();
    cef_sim::ResetHostActions();
    cef_sim::SetSitePage(kPlainPage, "<html><title>exam</title></html>");
  }
  void TearDown() override {
    HostingRootWindow::hosted = nullptr;
    client::SetRootWindowFactoryForTesting(nullptr);
    EngineClientTest::TearDown();
    cef_sim::ResetHostActions();
  }

  CefRefPtr<CefBrowser> Browser(int id) { return CefBrowserHost::GetBrowserByIdentifier(id); }
  CefRefPtr<cef_sim::SimFrame> MainFrame(int id) {
    return static_cast<cef_sim::SimBrowser*>(Browser(id).get())->main_frame();
  }
  cef_sim::BrowserRecord Record(int id) {
    return cef_sim::GetBrowserRecord(id).value_or(cef_sim::BrowserRecord());
  }
  // Runs the command as the root-window manager passes it on, then lets posted work finish.
  void Run(int id, int command) {
    RunTest(Browser(id), command);
    Wait([] { return true; });
    EXPECT_TRUE(cef_sim::WaitForLoads());
  }
  bool Loaded(int id, const std::string& url) {
    const std::vector<std::string> urls = MainFrame(id)->loaded_urls();
    return std::find(urls.begin(), urls.end(), url) != urls.end();
  }
  std::string LastScript(int id) {
    const std::vector<cef_sim::ExecutedScript> scripts = MainFrame(id)->executed_scripts();
    return scripts.empty() ? "" : scripts.back().code;
  }
  // The page stored under `name` in the handler's string resources (read on the IO thread).
  std::string StringResource(const std::string& name) {
    auto result = std::make_shared<std::string>();
    auto done = std::make_shared<bool>(false);
    CefRefPtr<client::WindowedClientHandler> handler = handler_;
    CefPostTask(TID_IO, base::BindOnce(
                            [](CefRefPtr<client::WindowedClientHandler> h, std::string n,
                               std::shared_ptr<std::string> r, std::shared_ptr<bool> d) {
                              *r = h->string_resource(n);
                              *d = true;
                            },
                            handler, name, result, done));
    EXPECT_TRUE(Wait([done] { return *done; }));
    return *result;
  }
};

TEST_F(TestRunnerTest, SourceAndTextOpenAsPagesOfTheirOwnWithMarkupShownAsText) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage("https://plain.example/source",
                       "<html><body><p>2 &lt; 3</p><script>var t = '<i>';</script></body></html>");
  StartEngine();
  const int id = OpenBrowser("https://plain.example/source");

  Run(id, client::kTestGetSource);
  EXPECT_EQ(StringResource("get_source.html"),
            "<html><body bgcolor=\"white\">Source:<pre>&lt;html&gt;&lt;body&gt;&lt;p&gt;2 &lt; "
            "3&lt;/p&gt;&lt;script&gt;var t = '&lt;i&gt;';&lt;/script&gt;&lt;/body&gt;&lt;/"
            "html&gt;</pre></body></html>");
  EXPECT_TRUE(Loaded(id, MakeTestUrl("get_source.html")));

  // No network serves the test origin. Serve the source page's address here, so that the next
  // Get Source ends on a page whose text can be taken.
  cef_sim::SetSitePage(MakeTestUrl("get_source.html"),
                       "<html><title>t</title><body>a &lt;b&gt; c<script>x()</script></body>"
                       "</html>");
  Run(id, client::kTestGetSource);
  Run(id, client::kTestGetText);
  EXPECT_EQ(StringResource("get_text.html"),
            "<html><body bgcolor=\"white\">Text:<pre>a &lt;b&gt; c</pre></body></html>");
  EXPECT_TRUE(Loaded(id, MakeTestUrl("get_text.html")));
}

TEST_F(TestRunnerTest, RequestNeedsAPageOfTheTestOriginThenSendsItsBodyAndHeader) {
  RUN_IN_FRESH_PROCESS();
  const std::string origin = MakeTestUrl("");
  const std::string lookalike = "https://plain.example/?next=" + origin;
  cef_sim::SetSitePage(lookalike, "<html><title>look</title></html>");
  cef_sim::SetSitePage(MakeTestUrl("other_tests"), "<html><title>other</title></html>");
  StartEngine();
  const int id = OpenBrowser(lookalike);

  Run(id, client::kTestRequest);
  const std::vector<cef_sim::ExecutedScript> scripts = MainFrame(id)->executed_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].code, "alert('Please first navigate to a " + origin +
                                 " URL. For example, first load Tests > Other Tests.');");
  EXPECT_EQ(scripts[0].script_url, lookalike);
  EXPECT_EQ(scripts[0].start_line, 0);
  EXPECT_TRUE(MainFrame(id)->loaded_requests().empty());

  Run(id, client::kTestOtherTests);
  EXPECT_EQ(Record(id).committed_url, MakeTestUrl("other_tests"));
  Run(id, client::kTestRequest);
  const std::vector<cef_sim::LoadedRequest> requests = MainFrame(id)->loaded_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url, origin + "request");
  EXPECT_EQ(requests[0].method, "GET") << "left as the request was made";
  EXPECT_EQ(requests[0].headers,
            (std::multimap<std::string, std::string>{{"X-My-Header", "My Header Value"}}));
  EXPECT_EQ(requests[0].post_elements, std::vector<std::string>{"arg1=val1&arg2=val2"});
  EXPECT_EQ(MainFrame(id)->executed_scripts().size(), 1u) << "no second alert";
}

TEST_F(TestRunnerTest, WindowCommands) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int id = OpenBrowser(kPlainPage);

  // A new window without a page of its own: its browser opens on the start address.
  Run(id, client::kTestNewWindow);
  EXPECT_EQ(orvel_test::OpenedWindowUrls(), std::vector<std::string>{""});

  Run(id, client::kTestPopupWindow);
  const std::vector<cef_sim::ExecutedScript> scripts = MainFrame(id)->executed_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].code,
            "window.open('https://www.example.org/', 'example', "
            "'left=100,top=100,width=600,height=400');");
  EXPECT_EQ(scripts[0].script_url, "about:blank");
  EXPECT_EQ(scripts[0].start_line, 0);

  // A browser that no Views browser view hosts gets no dialog window.
  cef_sim::ScopedLogCapture capture;
  Run(id, client::kTestDialogWindow);
  EXPECT_TRUE(capture.Contains("Dialog windows require Views", cef_logging::LOGGING_ERROR));
  EXPECT_EQ(orvel_test::OpenedWindowUrls().size(), 1u);
}

TEST_F(TestRunnerTest, ZoomPrintAndAudioReachTheBrowserHostAndOtherIdsDoNothing) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int id = OpenBrowser(kPlainPage);
  for (int command : {client::kTestZoomIn, client::kTestZoomIn, client::kTestZoomOut,
                      client::kTestZoomReset, client::kTestPrint, client::kTestMuteAudio})
    Run(id, command);
  cef_sim::BrowserRecord record = Record(id);
  EXPECT_EQ(record.zoom_commands,
            (std::vector<cef_zoom_command_t>{CEF_ZOOM_COMMAND_IN, CEF_ZOOM_COMMAND_IN,
                                             CEF_ZOOM_COMMAND_OUT, CEF_ZOOM_COMMAND_RESET}));
  EXPECT_EQ(record.print_dialogs, 1);
  EXPECT_TRUE(record.audio_muted);
  Run(id, client::kTestUnmuteAudio);
  EXPECT_FALSE(Record(id).audio_muted);

  const size_t loads = MainFrame(id)->loaded_urls().size();
  for (int command : {32699, 32719, 0, -1}) Run(id, command);
  RunTest(nullptr, client::kTestZoomIn);
  record = Record(id);
  EXPECT_EQ(record.zoom_commands.size(), 4u);
  EXPECT_EQ(record.print_dialogs, 1);
  EXPECT_TRUE(MainFrame(id)->executed_scripts().empty());
  EXPECT_EQ(MainFrame(id)->loaded_urls().size(), loads);
  EXPECT_TRUE(orvel_test::OpenedWindowUrls().empty());
  EXPECT_TRUE(cef_sim::CrashDumps().empty());
}

TEST_F(TestRunnerTest, TracingEndsIntoTheChosenFileOrWithoutOneWhenCancelled) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int id = OpenBrowser(kPlainPage);

  Run(id, client::kTestBeginTracing);
  EXPECT_TRUE(cef_sim::GetTracingRecord().active);
  EXPECT_EQ(cef_sim::GetTracingRecord().begun_categories, std::vector<std::string>{""});

  // A path with a quote, an apostrophe and backslashes: the alert escapes each of them.
  cef_sim::SetFileDialogAnswer({"C:\\Users\\o'neil\\trace.txt"});
  Run(id, client::kTestEndTracing);
  cef_sim::TracingRecord tracing = cef_sim::GetTracingRecord();
  EXPECT_FALSE(tracing.active);
  ASSERT_EQ(tracing.ends.size(), 1u);
  EXPECT_EQ(tracing.ends[0].file, "C:\\Users\\o'neil\\trace.txt");
  EXPECT_TRUE(tracing.ends[0].with_callback);
  const std::vector<cef_sim::FileDialogRun> dialogs = Record(id).file_dialogs;
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].mode, FILE_DIALOG_SAVE);
  EXPECT_EQ(dialogs[0].title, "");
  EXPECT_EQ(dialogs[0].default_file_path, "trace.txt") << "no documents folder";
  EXPECT_TRUE(dialogs[0].accept_filters.empty());
  EXPECT_EQ(LastScript(id),
            "alert('File \\x22C:\\x5cUsers\\x5co\\x27neil\\x5ctrace.txt\\x22 saved "
            "successfully.');");

  // Cancelled: tracing still ends, into no file, and nothing is shown.
  Run(id, client::kTestBeginTracing);
  cef_sim::SetFileDialogAnswer({});
  Run(id, client::kTestEndTracing);
  tracing = cef_sim::GetTracingRecord();
  EXPECT_FALSE(tracing.active);
  ASSERT_EQ(tracing.ends.size(), 2u);
  EXPECT_EQ(tracing.ends[1].file, "");
  EXPECT_FALSE(tracing.ends[1].with_callback);
  EXPECT_EQ(MainFrame(id)->executed_scripts().size(), 1u);
}

TEST_F(TestRunnerTest, PrintToPdfWithHeaderAndFooterAndItsResult) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  context_.reset();
  context_ = std::make_unique<DocumentsContext>();
  const int id = OpenBrowser(kPlainPage);

  // Cancelled: nothing printed, nothing shown.
  Run(id, client::kTestPrintToPdf);
  EXPECT_TRUE(Record(id).pdf_prints.empty());
  EXPECT_TRUE(MainFrame(id)->executed_scripts().empty());
  ASSERT_EQ(Record(id).file_dialogs.size(), 1u);
  EXPECT_EQ(Record(id).file_dialogs[0].default_file_path,
            "C:\\Users\\candidate\\Documents\\output.pdf");
  EXPECT_EQ(Record(id).file_dialogs[0].accept_filters, std::vector<std::string>{".pdf"});
  EXPECT_EQ(Record(id).file_dialogs[0].mode, FILE_DIALOG_SAVE);

  cef_sim::SetFileDialogAnswer({"D:\\exam.pdf", "D:\\other.pdf"});
  Run(id, client::kTestPrintToPdf);
  const std::vector<cef_sim::PdfPrint> prints = Record(id).pdf_prints;
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].path, "D:\\exam.pdf");
  EXPECT_TRUE(prints[0].display_header_footer);
  EXPECT_EQ(prints[0].header_template,
            "<div style=\"width: 100%; font-size: 9px; position: relative;\"><div "
            "style=\"position: absolute; left: 5px;\"><span class=\"title\"></span></div></div>");
  EXPECT_EQ(prints[0].footer_template,
            "<div style=\"width: 100%; font-size: 9px; position: relative;\"><div "
            "style=\"position: absolute; left: 5px;\"><span class=\"date\"></span></div><div "
            "style=\"position: absolute; right: 5px;\"><span class=\"pageNumber\"></span>/<span "
            "class=\"totalPages\"></span></div></div>");
  EXPECT_EQ(LastScript(id), "alert('File \\x22D:\\x5cexam.pdf\\x22 saved successfully.');");

  cef_sim::SetPdfPrintSucceeds(false);
  Run(id, client::kTestPrintToPdf);
  EXPECT_EQ(LastScript(id), "alert('File \\x22D:\\x5cexam.pdf\\x22 failed to save.');");
}

TEST_F(TestRunnerTest, PromptsThroughTheRootWindowManager) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int id = OpenBrowser(kPlainPage);
  client::RootWindowManager* manager = context_->GetRootWindowManager();

  // A browser that no root window hosts gets no scale-factor prompt.
  RunTest(Browser(id), client::kTestSetScaleFactor);
  EXPECT_TRUE(MainFrame(id)->executed_scripts().empty());

  HostingRootWindow::hosted = Browser(id);
  client::InstallProgramShellDelegate();  // the manager's test commands reach the test runner
  client::SetRootWindowFactoryForTesting(&MakeHostingRootWindow);
  CefRefPtr<client::RootWindow> window =
      manager->CreateRootWindow(client::RootWindowConfigPtr(new client::RootWindowConfig()));
  ASSERT_TRUE(window);
  loop_.RunPending();

  manager->OnTest(window.get(), client::kTestSetFps);
  Wait([] { return true; });
  EXPECT_EQ(LastScript(id),
            "window.cefQuery({'request': 'Prompt.FPS:' + prompt('Enter FPS', '30')});");
  manager->OnTest(window.get(), client::kTestSetScaleFactor);
  Wait([] { return true; });
  EXPECT_EQ(LastScript(id),
            "window.cefQuery({'request': 'Prompt.DSF:' + prompt('Enter Device Scale Factor', "
            "'2.5')});");
  EXPECT_EQ(MainFrame(id)->executed_scripts().back().script_url, kPlainPage);

  // The manager passes every command on with the window's browser.
  manager->OnTest(window.get(), client::kTestZoomOut);
  EXPECT_EQ(Record(id).zoom_commands, std::vector<cef_zoom_command_t>{CEF_ZOOM_COMMAND_OUT});
  manager->OnTest(nullptr, client::kTestZoomOut);
  EXPECT_EQ(Record(id).zoom_commands.size(), 1u);
}

TEST_F(TestRunnerTest, ADumpWithoutCrashingAtMostOnceADay) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int id = OpenBrowser(kPlainPage);
  Run(id, client::kTestDumpWithoutCrashing);
  Run(id, client::kTestDumpWithoutCrashing);
  const std::vector<cef_sim::CrashDump> dumps = cef_sim::CrashDumps();
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0].mseconds_between_dumps, 86400000);
  EXPECT_EQ(dumps[0].function_name, "RunTest");
  const std::string file = dumps[0].file_name;
  EXPECT_EQ(file.substr(file.size() - std::string("test_runner.cc").size()), "test_runner.cc");
  EXPECT_GT(dumps[0].line_number, 0);
  EXPECT_TRUE(dumps[0].taken);
  EXPECT_FALSE(dumps[1].taken) << "the second within the day is skipped";
}

TEST_F(TestRunnerTest, AlertsEscapeEveryQuoteBackslashAndLineBreak) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int id = OpenBrowser(kPlainPage);
  client::AlertInPage(Browser(id), "a\\'b\"c\nd');ORVEL_native.quit();//");
  const std::vector<cef_sim::ExecutedScript> scripts = MainFrame(id)->executed_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].code,
            "alert('a\\x5c\\x27b\\x22c\\x0ad\\x27);ORVEL_native.quit();//');");
  EXPECT_EQ(scripts[0].script_url, kPlainPage);
  EXPECT_EQ(scripts[0].start_line, 0);
}

}  // namespace
