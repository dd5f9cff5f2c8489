/*
 * Runs the developer test commands that a menu picks by id, each on one browser, and provides the
 * page helpers they share. RunTest is entered on the main thread. Tracing, PDF output and the FPS
 * prompt each re-post themselves to the UI thread, and the scale-factor prompt re-posts itself to
 * the main message loop. Results come back to the user in one of two ways: as generated pages,
 * which LoadStringPage stores in the browser's client handler and then loads under the test
 * origin, or as alert and prompt scripts run in the main frame. The file-saving commands keep a
 * ref-counted run object alive across the save dialog and the engine callback that follows it.
 */
#include "client/test_runner.h"

#include <cstring>
#include <sstream>
#include <utility>

#include "client/base_client_handler.h"
#include "common/text_util.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_crash_util.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_request.h"
#include "platform/cef/cef_string_visitor.h"
#include "platform/cef/cef_trace.h"
#include "platform/cef/views/cef_browser_view.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/main_context.h"
#include "shell/main_message_loop.h"
#include "shell/root_window.h"
#include "shell/root_window_manager.h"

namespace client {

namespace {

// No network serves this host: pages under it are only what the policy and network make of them.
constexpr char kTestOrigin[] = "https://tests.internal/";

// Source and text are shown inside a <pre> block that kPageSuffix closes.
constexpr char kSourcePrefix[] = "<html><body bgcolor=\"white\">Source:<pre>";
constexpr char kTextPrefix[] = "<html><body bgcolor=\"white\">Text:<pre>";
constexpr char kPageSuffix[] = "</pre></body></html>";

// Runs in the page, so the new window opens through window.open with this name, position and size.
constexpr char kPopupScript[] =
    "window.open('https://www.example.org/', 'example', "
    "'left=100,top=100,width=600,height=400');";

// Sent as form-style bytes without a terminator: strlen gives 19.
constexpr char kRequestBody[] = "arg1=val1&arg2=val2";

// The spans with classes title, date, pageNumber and totalPages are filled in by the engine's PDF
// printing.
constexpr char kPdfHeaderTemplate[] =
    "<div style=\"width: 100%; font-size: 9px; position: relative;\"><div style=\"position: "
    "absolute; left: 5px;\"><span class=\"title\"></span></div></div>";
constexpr char kPdfFooterTemplate[] =
    "<div style=\"width: 100%; font-size: 9px; position: relative;\"><div style=\"position: "
    "absolute; left: 5px;\"><span class=\"date\"></span></div><div style=\"position: absolute; "
    "right: 5px;\"><span class=\"pageNumber\"></span>/<span "
    "class=\"totalPages\"></span></div></div>";

// 24 * 60 * 60 * 1000.
constexpr long long kOneDayMilliseconds = 86400000;

// The main context's download path for `file_name`, or the bare name when there is none.
std::string DefaultSavePath(const std::string& file_name) {
  // Without a context, or with an empty download path, the bare name is used, e.g. "trace.txt".
  MainContext* context = MainContext::Get();
  const std::string path = context ? context->GetDownloadPath(file_name) : std::string();
  return path.empty() ? file_name : path;
}

// Shows the frame's source or text as a page of its own.
class PageTextVisitor : public CefStringVisitor {
 public:
  PageTextVisitor(CefRefPtr<CefBrowser> browser, const char* prefix, const char* page_name)
      : browser_(browser), prefix_(prefix), page_name_(page_name) {}

  void Visit(const CefString& string) override {
    CEF_REQUIRE_UI_THREAD();
    // The angle brackets are escaped so that tags in the visited text show inside the <pre> block
    // instead of becoming markup.
    std::string text = ReplaceAll(string.ToString(), "<", "&lt;");
    text = ReplaceAll(text, ">", "&gt;");
    // The result is a new generated page under the test origin, named after the command.
    LoadStringPage(browser_, page_name_, prefix_ + text + kPageSuffix);
  }

 private:
  CefRefPtr<CefBrowser> browser_;
  const std::string prefix_;
  const std::string page_name_;
  IMPLEMENT_REFCOUNTING(PageTextVisitor);
};

void GetSource(CefRefPtr<CefBrowser> browser) {
  // The frame calls the visitor later with the whole source, on the UI thread, which Visit checks.
  browser->GetMainFrame()->GetSource(
      new PageTextVisitor(browser, kSourcePrefix, "get_source.html"));
}

void GetText(CefRefPtr<CefBrowser> browser) {
  browser->GetMainFrame()->GetText(new PageTextVisitor(browser, kTextPrefix, "get_text.html"));
}

void NewWindow(CefRefPtr<CefBrowser> browser) {
  auto config = RootWindowConfigPtr(new RootWindowConfig());
  config->with_controls = true;
  // The new window follows the current browser's mode: off-screen when its window rendering is
  // disabled.
  config->with_osr = browser->GetHost()->IsWindowRenderingDisabled();
  if (RootWindowManager* manager = CurrentRootWindowManager())
    manager->CreateRootWindow(std::move(config));
}

void PopupWindow(CefRefPtr<CefBrowser> browser) {
  browser->GetMainFrame()->ExecuteJavaScript(kPopupScript, "about:blank", 0);
}

void DialogWindow(CefRefPtr<CefBrowser> browser) {
  // Only a browser hosted in a Views browser view has a window that can parent the dialog.
  CefRefPtr<CefBrowserView> browser_view = CefBrowserView::GetForBrowser(browser);
  if (!browser_view) {
    LOG(ERROR) << "Dialog windows require Views";
    return;
  }
  auto config = RootWindowConfigPtr(new RootWindowConfig());
  config->window_type = 1;
  // The dialog is parented to the window that holds the current browser.
  config->parent_window = browser_view->GetWindow();
  if (RootWindowManager* manager = CurrentRootWindowManager())
    manager->CreateRootWindow(std::move(config));
}

void ModifyRequest(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  if (frame->GetURL().ToString().rfind(kTestOrigin, 0) != 0) {
    AlertInPage(browser, std::string("Please first navigate to a ") + kTestOrigin +
                             " URL. For example, first load Tests > Other Tests.");
    return;
  }
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(MakeTestUrl("request"));
  CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
  element->SetToBytes(std::strlen(kRequestBody), kRequestBody);
  CefRefPtr<CefPostData> post_data = CefPostData::Create();
  post_data->AddElement(element);
  request->SetPostData(post_data);
  CefRequest::HeaderMap headers;
  headers.emplace("X-My-Header", "My Header Value");
  request->SetHeaderMap(headers);
  frame->LoadRequest(request);
}

void BeginTracing(CefRefPtr<CefBrowser> browser) {
  // Called from the main thread by RunTest, so it re-posts itself to the UI thread and runs a
  // second time there.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&BeginTracing, browser));
    return;
  }
  CefBeginTracing(CefString(), nullptr);
}

// Waits for the save dialog, then for the trace file; holds the browser until released.
class EndTracingRun : public CefRunFileDialogCallback, public CefEndTracingCallback {
 public:
  explicit EndTracingRun(CefRefPtr<CefBrowser> browser) : browser_(browser) {}

  // Must run on the UI thread. Passing `this` makes the dialog hold a reference until
  // OnFileDialogDismissed is called.
  void Start() {
    CEF_REQUIRE_UI_THREAD();
    browser_->GetHost()->RunFileDialog(FILE_DIALOG_SAVE, CefString(),
                                       DefaultSavePath("trace.txt"), std::vector<CefString>(),
                                       this);
  }

  void OnFileDialogDismissed(const std::vector<CefString>& file_paths) override {
    CEF_REQUIRE_UI_THREAD();
    // An empty list means the dialog was cancelled.
    if (file_paths.empty()) {
      // Cancelled: tracing still ends, without a file.
      CefEndTracing(CefString(), nullptr);
      return;
    }
    // Passing `this` gets OnEndTracingComplete called, which reports the path the engine wrote.
    CefEndTracing(file_paths.front(), this);
  }

  void OnEndTracingComplete(const CefString& tracing_file) override {
    CEF_REQUIRE_UI_THREAD();
    AlertInPage(browser_, "File \"" + tracing_file.ToString() + "\" saved successfully.");
  }

 private:
  CefRefPtr<CefBrowser> browser_;
  IMPLEMENT_REFCOUNTING(EndTracingRun);
};

void EndTracing(CefRefPtr<CefBrowser> browser) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&EndTracing, browser));
    return;
  }
  // The local reference ends when this function returns; from then on, the dialog's reference
  // keeps the run alive.
  CefRefPtr<EndTracingRun> run = new EndTracingRun(browser);
  run->Start();
}

// Waits for the save dialog, then for the PDF file; holds the browser until released.
class PrintToPdfRun : public CefRunFileDialogCallback, public CefPdfPrintCallback {
 public:
  explicit PrintToPdfRun(CefRefPtr<CefBrowser> browser) : browser_(browser) {}

  void Start() {
    CEF_REQUIRE_UI_THREAD();
    browser_->GetHost()->RunFileDialog(FILE_DIALOG_SAVE, CefString(),
                                       DefaultSavePath("output.pdf"),
                                       std::vector<CefString>{".pdf"}, this);
  }

  void OnFileDialogDismissed(const std::vector<CefString>& file_paths) override {
    CEF_REQUIRE_UI_THREAD();
    // If the dialog is cancelled, nothing is printed and no alert is shown.
    if (file_paths.empty()) return;
    CefPdfPrintSettings settings;
    // Without this flag the header and footer templates are not drawn.
    settings.display_header_footer = 1;
    settings.header_template = kPdfHeaderTemplate;
    settings.footer_template = kPdfFooterTemplate;
    browser_->GetHost()->PrintToPDF(file_paths.front(), settings, this);
  }

  void OnPdfPrintFinished(const CefString& path, bool ok) override {
    CEF_REQUIRE_UI_THREAD();
    // The path is shown for failures as well; `ok` picks the wording.
    AlertInPage(browser_, "File \"" + path.ToString() + "\" " +
                              (ok ? "saved successfully." : "failed to save."));
  }

 private:
  CefRefPtr<CefBrowser> browser_;
  IMPLEMENT_REFCOUNTING(PrintToPdfRun);
};

void PrintToPdf(CefRefPtr<CefBrowser> browser) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&PrintToPdf, browser));
    return;
  }
  CefRefPtr<PrintToPdfRun> run = new PrintToPdfRun(browser);
  run->Start();
}

void PromptFps(CefRefPtr<CefBrowser> browser) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&PromptFps, browser));
    return;
  }
  // For example, a rate of 30 comes back through the page's query function as
  // "Prompt.FPS:<answer>".
  PromptInPage(browser, "FPS", "Enter FPS",
               std::to_string(browser->GetHost()->GetWindowlessFrameRate()));
}

void PromptDeviceScaleFactor(CefRefPtr<CefBrowser> browser) {
  // Re-posts to the main message loop instead of the UI thread; if there is no loop, it runs on
  // the calling thread.
  MainMessageLoop* loop = MainMessageLoop::Get();
  if (loop && !loop->RunsTasksOnCurrentThread()) {
    loop->PostClosure(base::BindOnce(&PromptDeviceScaleFactor, browser));
    return;
  }
  // The scale factor is kept by the root window that hosts the browser, looked up by the browser's
  // identifier.
  CefRefPtr<RootWindow> root_window = RootWindow::GetForBrowser(browser->GetIdentifier());
  if (!root_window) {
    LOG(WARNING) << "Set Scale Factor: no root window hosts browser " << browser->GetIdentifier();
    return;
  }
  // A window that does not render off-screen reports no factor of its own: it draws at 1.
  std::ostringstream value;
  // The stream prints 1.0f as "1" and 1.5f as "1.5".
  value << root_window->GetDeviceScaleFactor().value_or(1.0f);
  PromptInPage(browser, "DSF", "Enter Device Scale Factor", value.str());
}

}  // namespace

void RunTest(CefRefPtr<CefBrowser> browser, int id) {
  // Any thread hopping is left to the individual commands.
  REQUIRE_MAIN_THREAD();
  if (!browser) return;
  switch (id) {
    case kTestGetSource:
      GetSource(browser);
      break;
    case kTestGetText:
      GetText(browser);
      break;
    case kTestOtherTests:
      browser->GetMainFrame()->LoadURL(MakeTestUrl("other_tests"));
      break;
    case kTestNewWindow:
      NewWindow(browser);
      break;
    case kTestPopupWindow:
      PopupWindow(browser);
      break;
    case kTestDialogWindow:
      DialogWindow(browser);
      break;
    case kTestPrint:
      browser->GetHost()->Print();
      break;
    case kTestRequest:
      ModifyRequest(browser);
      break;
    case kTestBeginTracing:
      BeginTracing(browser);
      break;
    case kTestEndTracing:
      EndTracing(browser);
      break;
    case kTestZoomIn:
      browser->GetHost()->Zoom(CEF_ZOOM_COMMAND_IN);
      break;
    case kTestZoomOut:
      browser->GetHost()->Zoom(CEF_ZOOM_COMMAND_OUT);
      break;
    case kTestZoomReset:
      browser->GetHost()->Zoom(CEF_ZOOM_COMMAND_RESET);
      break;
    case kTestSetFps:
      PromptFps(browser);
      break;
    case kTestSetScaleFactor:
      PromptDeviceScaleFactor(browser);
      break;
    case kTestPrintToPdf:
      PrintToPdf(browser);
      break;
    case kTestMuteAudio:
      browser->GetHost()->SetAudioMuted(true);
      break;
    case kTestUnmuteAudio:
      browser->GetHost()->SetAudioMuted(false);
      break;
    case kTestDumpWithoutCrashing:
      // 86400000 is passed as the first argument, together with this function's name and this
      // source position.
      CefDumpWithoutCrashing(kOneDayMilliseconds, "RunTest", __FILE__, __LINE__);
      break;
    // Ids that are not listed are ignored.
    default:
      break;
  }
}

std::string MakeTestUrl(const std::string& path) { return kTestOrigin + path; }

void LoadStringPage(CefRefPtr<CefBrowser> browser, const std::string& page_name,
                    const std::string& html) {
  // The page is stored before the load starts, so the handler already holds it when the request
  // arrives; without a handler the address is loaded anyway.
  if (CefRefPtr<BaseClientHandler> handler = BaseClientHandler::GetForBrowser(browser))
    handler->SetStringResource(page_name, html);
  browser->GetMainFrame()->LoadURL(MakeTestUrl(page_name));
}

void AlertInPage(CefRefPtr<CefBrowser> browser, const std::string& message) {
  // The script runs with the frame's own URL as its source address.
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  // The message may carry page or file-system text: every quote and line break is escaped.
  frame->ExecuteJavaScript("alert('" + EscapeForJs(message) + "');", frame->GetURL(), 0);
}

void PromptInPage(CefRefPtr<CefBrowser> browser, const std::string& type,
                  const std::string& label, const std::string& default_value) {
  // With type "FPS", label "Enter FPS" and default "30", the query sends "Prompt.FPS:" + the
  // answer; a cancelled prompt yields null, so the query sends "Prompt.FPS:null".
  const std::string script = "window.cefQuery({'request': '" + std::string("Prompt.") + type +
                             ":' + prompt('" + label + "', '" + default_value + "')});";
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  frame->ExecuteJavaScript(script, frame->GetURL(), 0);
}

bool ReadBinaryValueStart(CefRefPtr<CefBinaryValue> value, void* buffer, size_t size) {
  // A value shorter than `size` is refused before anything is copied.
  if (!value || value->GetSize() < size) return false;
  // Reads from offset 0; GetData returns the number of bytes copied, so a short read also gives
  // false.
  return value->GetData(buffer, size, 0) == size;
}

CefRefPtr<CefBinaryValue> CreateBinaryValue(const std::vector<uint8_t>& buffer) {
  return CefBinaryValue::Create(buffer.data(), buffer.size());
}

bool CopyToSharedMemory(CefRefPtr<CefSharedProcessMessageBuilder> builder,
                        const std::vector<uint8_t>& buffer) {
  // Fails without writing when the builder is missing, invalid or has no memory, or when the
  // buffer is larger than the builder's size.
  if (!builder || !builder->IsValid() || !builder->Memory() || builder->Size() < buffer.size())
    return false;
  // An empty buffer writes nothing and still succeeds.
  if (!buffer.empty()) std::memcpy(builder->Memory(), buffer.data(), buffer.size());
  return true;
}

}  // namespace client
