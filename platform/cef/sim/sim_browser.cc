/*
 * Holds simulated browsers and their frames. Each frame records the addresses, requests, scripts
 * and process messages it is given, then passes them on through hooks the engine sets (navigator,
 * script runner, message observer, the browser's outgoing route). Every hook is copied under the
 * object's mutex and called after it is released, so a hook may call back into the same object. A
 * browser enters a global registry when built and leaves it on Close or destruction. Its frames
 * are detached whenever they are replaced, removed or the browser ends, so a frame that outlives
 * its browser reports itself invalid and returns no browser.
 */
#include "platform/cef/sim/sim_browser.h"

#include <algorithm>
#include <map>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/sim/page_document.h"
#include "platform/cef/sim/browser_host.h"
#include "platform/cef/sim/page_actions_sim.h"
#include "platform/cef/sim/process_message_sim.h"

namespace cef_sim {

namespace {

// Live browsers by identifier, for CefBrowserHost::GetBrowserByIdentifier.
std::mutex g_registry_mutex;
// Allocated once and never deleted here, so it stays usable by browser destructors that run late
// in process exit. Callers hold g_registry_mutex while they touch it.
std::map<int, SimBrowser*>& Registry() {
  static auto* registry = new std::map<int, SimBrowser*>;
  return *registry;
}

}  // namespace

SimFrame::SimFrame(SimBrowser* browser, std::string identifier, std::string name, bool is_main)
    : browser_(browser), identifier_(std::move(identifier)), name_(std::move(name)),
      is_main_(is_main) {}

// True until Detach clears the browser pointer.
bool SimFrame::IsValid() {
  std::lock_guard<std::mutex> lock(mutex_);
  return browser_ != nullptr;
}

// Only the main frame reports focus, in line with GetFocusedFrame always returning the main frame.
bool SimFrame::IsFocused() { return is_main_; }

// Frames are one level deep: a sub-frame's parent is always the main frame, and a detached
// sub-frame has none.
CefRefPtr<CefFrame> SimFrame::GetParent() {
  if (is_main_) return nullptr;
  CefRefPtr<CefBrowser> browser = GetBrowser();
  return browser ? browser->GetMainFrame() : nullptr;
}

CefString SimFrame::GetURL() {
  std::lock_guard<std::mutex> lock(mutex_);
  return url_;
}

CefRefPtr<CefBrowser> SimFrame::GetBrowser() {
  std::lock_guard<std::mutex> lock(mutex_);
  return browser_;
}

// Every call is recorded. When a navigator is set, url_ is not changed here, and the navigator
// runs outside the lock so it may call SetURL on this frame without blocking on the non-recursive
// mutex.
void SimFrame::LoadURL(const CefString& url) {
  Navigator navigator;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loaded_.push_back(url.ToString());
    navigator = navigator_;
    // Without an engine behind the frame the address changes at once.
    if (!navigator) url_ = url.ToString();
  }
  if (navigator) navigator(url.ToString());
}

// A null request is ignored. Each post element's buffer is sized from GetBytesCount, then shrunk
// to the count GetBytes really copied. The final LoadURL also adds the address to loaded_urls.
void SimFrame::LoadRequest(CefRefPtr<CefRequest> request) {
  if (!request) return;
  LoadedRequest loaded{request->GetURL().ToString(), request->GetMethod().ToString(), {}, {}};
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  for (const auto& [name, value] : headers) loaded.headers.emplace(name.ToString(), value.ToString());
  if (CefRefPtr<CefPostData> post_data = request->GetPostData()) {
    CefPostData::ElementVector elements;
    post_data->GetElements(elements);
    for (const auto& element : elements) {
      std::string bytes(element->GetBytesCount(), '\0');
      bytes.resize(element->GetBytes(bytes.size(), bytes.data()));
      loaded.post_elements.push_back(std::move(bytes));
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(loaded);
  }
  // The engine's load of the frame goes to the request's address.
  LoadURL(loaded.url);
}

namespace {

// Hands `text` to the visitor later on the UI thread, as the engine does; at once when no engine
// runs (frames that tests make on their own).
void VisitLater(CefRefPtr<CefStringVisitor> visitor, std::string text) {
  // A null visitor gets nothing.
  if (!visitor) return;
  if (CefPostTask(TID_UI, base::BindOnce(
                              [](CefRefPtr<CefStringVisitor> v, std::string t) { v->Visit(t); },
                              visitor, text)))
    return;
  // Posting failed, so the visitor runs at once on the caller's thread.
  visitor->Visit(text);
}

}  // namespace

void SimFrame::GetSource(CefRefPtr<CefStringVisitor> visitor) {
  std::string source;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    source = source_;
  }
  VisitLater(visitor, std::move(source));
}

void SimFrame::GetText(CefRefPtr<CefStringVisitor> visitor) {
  std::string source;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    source = source_;
  }
  // PageText turns the HTML copied under the lock into text; it runs outside the lock.
  VisitLater(visitor, PageText(source));
}

void SimFrame::SetSource(const std::string& html) {
  std::lock_guard<std::mutex> lock(mutex_);
  source_ = html;
}

std::vector<LoadedRequest> SimFrame::loaded_requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void SimFrame::SetNavigator(Navigator navigator) {
  std::lock_guard<std::mutex> lock(mutex_);
  navigator_ = std::move(navigator);
}

// The script is recorded before it runs, so executed_scripts lists it even when no runner is set.
void SimFrame::ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                 int start_line) {
  ExecutedScript script{code.ToString(), script_url.ToString(), start_line};
  ScriptRunner runner;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.push_back(script);
    runner = script_runner_;
  }
  if (runner) runner(script);
}

CefRefPtr<CefV8Context> SimFrame::GetV8Context() {
  std::lock_guard<std::mutex> lock(mutex_);
  return v8_context_;
}

void SimFrame::SetV8Context(CefRefPtr<CefV8Context> context) {
  std::lock_guard<std::mutex> lock(mutex_);
  v8_context_ = context;
}

void SimFrame::SetScriptRunner(ScriptRunner runner) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_runner_ = std::move(runner);
}

void SimFrame::SendProcessMessage(CefProcessId target_process,
                                  CefRefPtr<CefProcessMessage> message) {
  // TakeProcessMessage decides which messages may be sent; when it gives back null, nothing is
  // recorded, observed or routed.
  CefRefPtr<CefProcessMessage> sent = TakeProcessMessage(message);
  if (!sent) {
    LOG(ERROR) << "SendProcessMessage: invalid message ignored";
    return;
  }
  MessageObserver observer;
  CefRefPtr<SimBrowser> browser;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.push_back({target_process, sent});
    observer = observer_;
    browser = browser_;
  }
  // Order: record, then observer, then routing. A detached frame has a null browser, so its
  // messages are only recorded and observed.
  if (observer) observer(target_process, sent);
  if (browser) browser->RouteOutgoing(this, target_process, sent);
}

void SimFrame::SetURL(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  url_ = url;
}

std::vector<SentProcessMessage> SimFrame::sent_messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

std::vector<ExecutedScript> SimFrame::executed_scripts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return scripts_;
}

std::vector<std::string> SimFrame::loaded_urls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loaded_;
}

// Clears the records kept for tests; hooks, address, source and V8 context are kept.
void SimFrame::ClearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  sent_.clear();
  scripts_.clear();
  loaded_.clear();
  requests_.clear();
}

void SimFrame::SetMessageObserver(MessageObserver observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  observer_ = std::move(observer);
}

void SimFrame::Detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  browser_ = nullptr;
}

CefRefPtr<SimBrowser> SimBrowser::Create(int identifier, bool with_main_frame) {
  CefRefPtr<SimBrowser> browser(new SimBrowser(identifier));
  if (with_main_frame) browser->CreateMainFrame();
  return browser;
}

// A second browser built with the same identifier replaces the registry entry. Example: browser A
// with id 5, then browser B with id 5, leaves the entry pointing at B.
SimBrowser::SimBrowser(int identifier) : identifier_(identifier) {
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  Registry()[identifier] = this;
}

SimBrowser::~SimBrowser() {
  {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    auto it = Registry().find(identifier_);
    // Erases only an entry that still points at this browser, so in the example above A's end
    // leaves B's entry in place.
    if (it != Registry().end() && it->second == this) Registry().erase(it);
  }
  // Frames that other holders keep past this point then report invalid instead of pointing at a
  // destroyed browser.
  if (main_frame_) main_frame_->Detach();
  for (auto& frame : sub_frames_) frame->Detach();
}

bool SimBrowser::IsValid() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !closed_;
}

CefRefPtr<CefBrowserHost> SimBrowser::GetHost() { return MakeBrowserHost(this); }

// Two browsers count as the same when their identifiers match, even as different objects.
bool SimBrowser::IsSame(CefRefPtr<CefBrowser> that) {
  return that && that->GetIdentifier() == identifier_;
}

bool SimBrowser::HasDocument() {
  std::lock_guard<std::mutex> lock(mutex_);
  return main_frame_ != nullptr;
}

CefRefPtr<CefFrame> SimBrowser::GetMainFrame() { return main_frame(); }

CefRefPtr<CefFrame> SimBrowser::GetFocusedFrame() { return main_frame(); }

// The main frame is checked first, then sub-frames in the order they were added; the first match
// wins.
CefRefPtr<CefFrame> SimBrowser::GetFrameByIdentifier(const CefString& identifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (main_frame_ && main_frame_->GetIdentifier() == identifier) return main_frame_.get();
  for (auto& frame : sub_frames_) {
    if (frame->GetIdentifier() == identifier) return frame.get();
  }
  return nullptr;
}

// Names need not be unique, and the main frame's is empty, so an empty name finds the main frame
// while it exists.
CefRefPtr<CefFrame> SimBrowser::GetFrameByName(const CefString& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (main_frame_ && main_frame_->GetName() == name) return main_frame_.get();
  for (auto& frame : sub_frames_) {
    if (frame->GetName() == name) return frame.get();
  }
  return nullptr;
}

size_t SimBrowser::GetFrameCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return (main_frame_ ? 1 : 0) + sub_frames_.size();
}

// The output is cleared first; the main frame's identifier, when present, comes first.
void SimBrowser::GetFrameIdentifiers(std::vector<CefString>& identifiers) {
  identifiers.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  if (main_frame_) identifiers.push_back(main_frame_->GetIdentifier());
  for (auto& frame : sub_frames_) identifiers.push_back(frame->GetIdentifier());
}

void SimBrowser::GetFrameNames(std::vector<CefString>& names) {
  names.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  if (main_frame_) names.push_back(main_frame_->GetName());
  for (auto& frame : sub_frames_) names.push_back(frame->GetName());
}

CefRefPtr<SimFrame> SimBrowser::main_frame() {
  std::lock_guard<std::mutex> lock(mutex_);
  return main_frame_;
}

// The caller holds mutex_. An empty `given` yields "<browser id>-<counter>" and advances the
// counter: browser 7 with counter 3 yields "7-3", then "7-4" next. A non-empty `given` is used as
// is and leaves the counter alone.
std::string SimBrowser::NextFrameIdentifierLocked(const std::string& given) {
  return given.empty() ? std::to_string(identifier_) + "-" + std::to_string(next_frame_++) : given;
}

// Replaces any main frame, detaching the old one; sub-frames stay.
CefRefPtr<SimFrame> SimBrowser::CreateMainFrame(const std::string& identifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (main_frame_) main_frame_->Detach();
  main_frame_ = new SimFrame(this, NextFrameIdentifierLocked(identifier), "", true);
  return main_frame_;
}

void SimBrowser::RemoveMainFrame() {
  CefRefPtr<SimFrame> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken out under the lock and detached after it is released, as in every removal below.
    old = std::move(main_frame_);
    main_frame_ = nullptr;
  }
  if (old) old->Detach();
}

// Duplicate names are accepted; identifiers come from NextFrameIdentifierLocked unless one is
// given.
CefRefPtr<SimFrame> SimBrowser::AddSubFrame(const std::string& name,
                                            const std::string& identifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  CefRefPtr<SimFrame> frame(new SimFrame(this, NextFrameIdentifierLocked(identifier), name, false));
  sub_frames_.push_back(frame);
  return frame;
}

// Removes only the first frame with that identifier. Returns null when there is none, else the
// detached frame.
CefRefPtr<SimFrame> SimBrowser::RemoveSubFrame(const std::string& identifier) {
  CefRefPtr<SimFrame> removed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(sub_frames_.begin(), sub_frames_.end(),
                           [&](const CefRefPtr<SimFrame>& f) {
                             return f->GetIdentifier().ToString() == identifier;
                           });
    if (it == sub_frames_.end()) return nullptr;
    removed = *it;
    sub_frames_.erase(it);
  }
  removed->Detach();
  return removed;
}

std::vector<CefRefPtr<SimFrame>> SimBrowser::sub_frames() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sub_frames_;
}

void SimBrowser::RemoveSubFrames() {
  std::vector<CefRefPtr<SimFrame>> frames;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frames.swap(sub_frames_);
  }
  for (auto& frame : frames) frame->Detach();
}

// The registry entry goes first, so GetBrowserByIdentifier stops handing this browser out. closed_
// then makes IsValid false. A second call finds no frames and changes nothing more. The registry
// lock and mutex_ are never held together here.
void SimBrowser::Close() {
  {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    auto it = Registry().find(identifier_);
    if (it != Registry().end() && it->second == this) Registry().erase(it);
  }
  std::vector<CefRefPtr<SimFrame>> frames;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    if (main_frame_) frames.push_back(std::move(main_frame_));
    main_frame_ = nullptr;
    for (auto& f : sub_frames_) frames.push_back(std::move(f));
    sub_frames_.clear();
  }
  for (auto& f : frames) f->Detach();
}

void SimBrowser::SetOutgoingRoute(OutgoingRoute route) {
  std::lock_guard<std::mutex> lock(mutex_);
  route_ = std::move(route);
}

void SimBrowser::RouteOutgoing(SimFrame* frame, CefProcessId target,
                               CefRefPtr<CefProcessMessage> message) {
  OutgoingRoute route;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    route = route_;
  }
  // Runs outside the lock; without a route set, the message goes nowhere beyond the frame's own
  // record.
  if (route) route(frame, target, message);
}

void SimBrowser::SetClient(CefRefPtr<CefClient> client) {
  std::lock_guard<std::mutex> lock(mutex_);
  client_ = client;
}

CefRefPtr<CefClient> SimBrowser::client() {
  std::lock_guard<std::mutex> lock(mutex_);
  return client_;
}

bool SimBrowser::DeliverProcessMessage(const std::string& frame_identifier, CefProcessId source,
                                       CefRefPtr<CefProcessMessage> message) {
  // The engine hands a message to the client with the frame it came from; one from a frame that
  // is gone is dropped, never passed off as another frame's.
  CefRefPtr<CefFrame> frame = GetFrameByIdentifier(frame_identifier);
  // Nothing is recorded in received_messages for a dropped message.
  if (!frame) {
    LOG(WARNING) << "Process message " << message->GetName().ToString() << " from frame "
                 << frame_identifier << ", which no longer exists, dropped";
    return false;
  }
  CefRefPtr<CefClient> handler = client();
  // The client's handler runs without the lock. The message is recorded afterwards with the
  // handler's answer, and recorded as unhandled when there is no client.
  const bool handled = handler && handler->OnProcessMessageReceived(this, frame, source, message);
  std::lock_guard<std::mutex> lock(mutex_);
  received_.push_back({frame_identifier, message, handled});
  return handled;
}

void SimBrowser::SetWindowHandle(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  window_handle_ = hwnd;
}

HWND SimBrowser::window_handle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return window_handle_;
}

std::vector<bool> SimBrowser::close_requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return close_requests_;
}

void SimBrowser::RecordCloseRequest(bool force_close) {
  std::lock_guard<std::mutex> lock(mutex_);
  close_requests_.push_back(force_close);
}

std::vector<std::string> SimBrowser::host_calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return host_calls_;
}

void SimBrowser::RecordHostCall(std::string call) {
  std::lock_guard<std::mutex> lock(mutex_);
  host_calls_.push_back(std::move(call));
}

void SimBrowser::ClearHostCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  host_calls_.clear();
}

void SimBrowser::GoBack() {
  RecordHostCall("GoBack");
  // The call is always recorded; the engine's GoBack runs only when FindHostedBrowser returns
  // non-null for this identifier.
  if (FindHostedBrowser(identifier_)) cef_sim::GoBack(identifier_);
}

void SimBrowser::GoForward() {
  RecordHostCall("GoForward");
  if (FindHostedBrowser(identifier_)) cef_sim::GoForward(identifier_);
}

std::vector<cef_paint_element_type_t> SimBrowser::invalidations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return invalidations_;
}

int SimBrowser::external_begin_frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return external_begin_frames_;
}

// The type is recorded under the lock, and the observer is called after it is released.
void SimBrowser::RecordInvalidate(cef_paint_element_type_t type) {
  std::function<void(cef_paint_element_type_t)> observer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    invalidations_.push_back(type);
    observer = invalidate_observer_;
  }
  if (observer) observer(type);
}

void SimBrowser::RecordExternalBeginFrame() {
  std::function<void()> observer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++external_begin_frames_;
    observer = begin_frame_observer_;
  }
  if (observer) observer();
}

void SimBrowser::SetInvalidateObserver(std::function<void(cef_paint_element_type_t)> observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  invalidate_observer_ = std::move(observer);
}

void SimBrowser::SetBeginFrameObserver(std::function<void()> observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  begin_frame_observer_ = std::move(observer);
}

// Each status is appended, then the observer set at that moment is called outside the lock.
void SimBrowser::NotifyRendererTerminated(cef_termination_status_t status) {
  TerminationObserver observer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    terminations_.push_back(status);
    observer = termination_observer_;
  }
  if (observer) observer(status);
}

std::vector<cef_termination_status_t> SimBrowser::renderer_terminations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return terminations_;
}

void SimBrowser::SetRendererTerminationObserver(TerminationObserver observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  termination_observer_ = std::move(observer);
}

std::vector<ReceivedProcessMessage> SimBrowser::received_messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

}  // namespace cef_sim

// A browser whose count reached zero is in its destructor, which waits for this mutex to drop the
// entry; such an entry is skipped. The returned reference is taken while the lock is still held,
// so the destructor cannot start until that reference is released.
CefRefPtr<CefBrowser> CefBrowserHost::GetBrowserByIdentifier(int browser_id) {
  std::lock_guard<std::mutex> lock(cef_sim::g_registry_mutex);
  auto it = cef_sim::Registry().find(browser_id);
  // A browser whose last reference is going is no longer handed out.
  if (it == cef_sim::Registry().end() || !it->second->HasAtLeastOneRef()) return nullptr;
  return it->second;
}
