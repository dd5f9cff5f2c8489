/*
 * Implements two test doubles. The first is a renderer that turns page calls to simReport, and its
 * own lifecycle callbacks, into "seen" process messages for the browser process. The second is a
 * browser client that writes each callback it receives as one text line. ReportHandler backs the
 * native SimReport function declared by the v8/sim_report extension, and Report sends each text
 * through the frame it concerns. On the browser side, OnProcessMessageReceived files each report
 * both in a flat list and paired with the sender's frame name, while the other handlers append to
 * an event list; all lists and the first browser sit behind one mutex.
 */
#include "tests/platform/cef/browser_test_support.h"

#include "platform/cef/cef_task.h"

namespace browser_test {

namespace {

// Sends the text as argument 0 of a "seen" message; a null frame drops the report silently, which
// Execute relies on when no V8 context is current.
void Report(CefRefPtr<CefFrame> frame, const std::string& text) {
  if (!frame) return;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("seen");
  message->GetArgumentList()->SetString(0, text);
  frame->SendProcessMessage(PID_BROWSER, message);
}

// Native side of simReport: the JS wrapper always passes String(text), so simReport(42) arrives
// here as one string argument and becomes the report "42".
class ReportHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString&) override {
    // Any other function name, or a call without arguments, is left unhandled by returning false.
    if (name.ToString() != "SimReport" || arguments.empty()) return false;
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    Report(context ? context->GetFrame() : nullptr, arguments[0]->GetStringValue().ToString());
    // The page sees undefined as the result of SimReport, and so of simReport.
    retval = CefV8Value::CreateUndefined();
    return true;
  }

 private:
  IMPLEMENT_REFCOUNTING(ReportHandler);
};

// Suffix for browser-side event lines: empty on the UI thread, " OFF-UI" elsewhere, so "loading 1"
// is recorded as "loading 1 OFF-UI" off that thread.
std::string OnUi() { return CefCurrentlyOn(TID_UI) ? "" : " OFF-UI"; }

}  // namespace

void ReportingRenderer::OnWebKitInitialized() {
  // Declares the global simReport wrapper, whose native SimReport call is routed by name to
  // ReportHandler::Execute.
  CefRegisterExtension("v8/sim_report",
                       "var simReport = function (text) {\n"
                       "  native function SimReport();\n"
                       "  SimReport(String(text));\n"
                       "};\n",
                       new ReportHandler);
}

void ReportingRenderer::OnBrowserCreated(CefRefPtr<CefBrowser> browser,
                                         CefRefPtr<CefDictionaryValue> extra_info) {
  // Reports "browser-created <id> <greeting>"; without extra_info the greeting is empty and a
  // trailing space remains, e.g. "browser-created 3 ".
  Report(browser->GetMainFrame(),
         "browser-created " + std::to_string(browser->GetIdentifier()) + " " +
             (extra_info ? extra_info->GetString("greeting").ToString() : ""));
}

// Sends no report, so tests see no renderer line for a destroyed browser.
void ReportingRenderer::OnBrowserDestroyed(CefRefPtr<CefBrowser>) {}

void ReportingRenderer::OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                         CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefV8Context> current = CefV8Context::GetCurrentContext();
  Report(frame, "context-created " + frame->GetURL().ToString() +
                    (current && current->IsSame(context) ? " entered" : " not-entered") +
                    (CefCurrentlyOn(TID_RENDERER) ? "" : " OFF-RENDERER"));
}

void ReportingRenderer::OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefV8Context>) {
  Report(frame, "context-released " + frame->GetURL().ToString());
}

// Public so a test can put its own marker between callback lines; it takes mutex_ itself, so it
// must not be called while mutex_ is held, since std::mutex is not recursive.
void RecordingClient::Record(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(line);
}

void RecordingClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first browser is kept; later ones are logged but do not replace it.
    if (!browser_) browser_ = browser;
  }
  Record("after-created" + OnUi());
}

bool RecordingClient::DoClose(CefRefPtr<CefBrowser>) {
  Record("do-close" + OnUi());
  // false unless a test changed it with SetDoCloseAnswer.
  return do_close_answer_;
}

void RecordingClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  // " INVALID" marks a browser that already reports itself invalid when the close callback runs.
  Record(std::string("before-close") + (browser->IsValid() ? "" : " INVALID") + OnUi());
}

bool RecordingClient::OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefRequest> request, bool, bool) {
  Record("before-browse " + request->GetURL().ToString() + (frame->IsMain() ? "" : " SUB") +
         OnUi());
  // True cancels the navigation; an empty cancelled_url_ never cancels, otherwise only an exact
  // match on the full URL does.
  return !cancelled_url_.empty() && request->GetURL().ToString() == cancelled_url_;
}

bool RecordingClient::GetAuthCredentials(CefRefPtr<CefBrowser>, const CefString& origin_url, bool,
                                         const CefString&, int, const CefString& realm,
                                         const CefString&, CefRefPtr<CefAuthCallback>) {
  // Checks the IO thread instead of the UI thread, so this line never carries " OFF-UI".
  Record("auth " + origin_url.ToString() + " " + realm.ToString() +
         (CefCurrentlyOn(TID_IO) ? "" : " OFF-IO"));
  return false;
}

void RecordingClient::OnLoadingStateChange(CefRefPtr<CefBrowser>, bool is_loading,
                                           bool can_go_back, bool can_go_forward) {
  // Record takes and releases mutex_ before the lock below is taken; reversing the order would
  // lock the same mutex twice.
  Record(std::string("loading ") + (is_loading ? "1" : "0") + OnUi());
  std::lock_guard<std::mutex> lock(mutex_);
  // Example: is_loading false with can_go_back true gives "loaded back"; both flags give "loaded
  // back forward".
  history_states_.push_back(std::string(is_loading ? "loading" : "loaded") +
                            (can_go_back ? " back" : "") + (can_go_forward ? " forward" : ""));
}

std::vector<std::string> RecordingClient::history_states() const {
  // Every accessor copies under mutex_, so the caller keeps a snapshot that later callbacks do not
  // change.
  std::lock_guard<std::mutex> lock(mutex_);
  return history_states_;
}

void RecordingClient::OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                      const CefString& url) {
  Record("address " + url.ToString() + OnUi());
}

void RecordingClient::OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) {
  Record("title " + title.ToString() + OnUi());
}

void RecordingClient::OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                  cef_transition_type_t) {
  Record("load-start" + OnUi());
}

void RecordingClient::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int status) {
  Record("load-end " + std::to_string(status) + OnUi());
}

void RecordingClient::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                  cef_errorcode_t error_code, const CefString& error_text,
                                  const CefString&) {
  Record("load-error " + std::to_string(error_code) + " " + error_text.ToString() + OnUi());
}

void RecordingClient::OnRenderProcessTerminated(CefRefPtr<CefBrowser>,
                                                cef_termination_status_t status, int,
                                                const CefString&) {
  Record("terminated " + std::to_string(status) + OnUi());
}

bool RecordingClient::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                               CefProcessId,
                                               CefRefPtr<CefProcessMessage> message) {
  // Messages with any other name return false and stay unhandled here.
  if (message->GetName().ToString() != "seen") return false;
  const std::string text = message->GetArgumentList()->GetString(0).ToString();
  const std::string frame_name =
      !frame ? "<none>" : frame->IsMain() ? "" : frame->GetName().ToString();
  std::lock_guard<std::mutex> lock(mutex_);
  reports_.push_back(text);
  framed_reports_.emplace_back(frame_name, text);
  return true;
}

std::vector<std::string> RecordingClient::reports_from(const std::string& frame_name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> texts;
  // Keeps arrival order, so a frame that sent "a" then "b" yields {"a", "b"}.
  for (const auto& [name, text] : framed_reports_) {
    if (name == frame_name) texts.push_back(text);
  }
  return texts;
}

std::vector<std::string> RecordingClient::events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingClient::reports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_;
}

bool RecordingClient::HasReport(const std::string& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Whole-line match: HasEvent("loading 1") is false when the line was recorded as "loading 1
  // OFF-UI".
  return std::find(reports_.begin(), reports_.end(), text) != reports_.end();
}

bool RecordingClient::HasEvent(const std::string& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(events_.begin(), events_.end(), text) != events_.end();
}

CefRefPtr<CefBrowser> RecordingClient::browser() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return browser_;
}

int RecordingClient::browser_id() const {
  CefRefPtr<CefBrowser> b = browser();
  // 0 while no browser has been created; the identifier is read from the copied reference after
  // the lock is released.
  return b ? b->GetIdentifier() : 0;
}

}  // namespace browser_test
