// A simulated browser and its frames. Frames record what the system does with them: the process
// messages sent (with their target), the scripts executed and the addresses loaded. Tests read
// them back; every record is thread-safe.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_types.h"
#include "platform/cef/cef_v8.h"

namespace cef_sim {

class SimBrowser;

struct SentProcessMessage {
  CefProcessId target;
  CefRefPtr<CefProcessMessage> message;  // a read-only copy of what was sent
};

struct ReceivedProcessMessage {
  std::string frame_identifier;
  CefRefPtr<CefProcessMessage> message;
  bool handled;
};

// A request loaded with CefFrame::LoadRequest, as it was at the call.
struct LoadedRequest {
  std::string url;
  std::string method;
  std::multimap<std::string, std::string> headers;
  std::vector<std::string> post_elements;  // the body's elements, bytes as they were given
};

struct ExecutedScript {
  std::string code;
  std::string script_url;
  int start_line;
};

class SimFrame : public CefFrame {
 public:
  using MessageObserver = std::function<void(CefProcessId, CefRefPtr<CefProcessMessage>)>;

  SimFrame(SimBrowser* browser, std::string identifier, std::string name, bool is_main);

  // CefFrame
  bool IsValid() override;
  bool IsMain() override { return is_main_; }
  bool IsFocused() override;
  CefString GetName() override { return name_; }
  CefString GetIdentifier() override { return identifier_; }
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override;
  void LoadURL(const CefString& url) override;
  void LoadRequest(CefRefPtr<CefRequest> request) override;
  void GetSource(CefRefPtr<CefStringVisitor> visitor) override;
  void GetText(CefRefPtr<CefStringVisitor> visitor) override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  void SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  // Set up and inspect.
  void SetURL(const std::string& url);
  // The HTML of the frame's page (the engine sets it when a page commits).
  void SetSource(const std::string& html);
  std::vector<LoadedRequest> loaded_requests() const;
  std::vector<SentProcessMessage> sent_messages() const;
  std::vector<ExecutedScript> executed_scripts() const;
  std::vector<std::string> loaded_urls() const;
  void ClearRecords();
  // Called (on the sending thread) for every message sent, after it was recorded.
  void SetMessageObserver(MessageObserver observer);
  // The script context GetV8Context gives (set by whoever makes the frame's page).
  void SetV8Context(CefRefPtr<CefV8Context> context);
  // Called for every ExecuteJavaScript after it was recorded (for example to run it in V8).
  using ScriptRunner = std::function<void(const ExecutedScript&)>;
  void SetScriptRunner(ScriptRunner runner);
  // Where LoadURL goes besides its record: the engine's load of the frame (whose address then
  // changes when the page commits). Called on the calling thread.
  using Navigator = std::function<void(const std::string& url)>;
  void SetNavigator(Navigator navigator);
  // A detached frame is no longer valid; a browser detaches its frames when they go.
  void Detach();

 private:
  mutable std::mutex mutex_;
  SimBrowser* browser_;  // null once detached
  const std::string identifier_;
  const std::string name_;
  const bool is_main_;
  std::string url_;
  std::string source_;
  std::vector<LoadedRequest> requests_;
  std::vector<SentProcessMessage> sent_;
  std::vector<ExecutedScript> scripts_;
  std::vector<std::string> loaded_;
  MessageObserver observer_;
  CefRefPtr<CefV8Context> v8_context_;
  ScriptRunner script_runner_;
  Navigator navigator_;

  IMPLEMENT_REFCOUNTING(SimFrame);
};

class SimBrowser : public CefBrowser {
 public:
  // A browser with a main frame, or without one.
  static CefRefPtr<SimBrowser> Create(int identifier, bool with_main_frame = true);

  // CefBrowser
  bool IsValid() override;
  CefRefPtr<CefBrowserHost> GetHost() override;
  int GetIdentifier() override { return identifier_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return is_popup_; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override;
  CefRefPtr<CefFrame> GetFrameByIdentifier(const CefString& identifier) override;
  CefRefPtr<CefFrame> GetFrameByName(const CefString& name) override;
  size_t GetFrameCount() override;
  void GetFrameIdentifiers(std::vector<CefString>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;
  void Reload() override { RecordHostCall("Reload"); }
  void StopLoad() override { RecordHostCall("StopLoad"); }
  // The engine's browsers move through their history; others only record the call.
  void GoBack() override;
  void GoForward() override;

  // Set up and inspect.
  CefRefPtr<SimFrame> main_frame();
  // Adds (or replaces) the main frame; returns it. Without an identifier the browser makes the next
  // one; a renderer's copy of a browser takes the identifiers the browser process gave (a frame
  // has the same identifier in both processes).
  CefRefPtr<SimFrame> CreateMainFrame(const std::string& identifier = std::string());
  void RemoveMainFrame();
  // A sub-frame of the main frame (the stand-in has no deeper frames).
  CefRefPtr<SimFrame> AddSubFrame(const std::string& name,
                                  const std::string& identifier = std::string());
  // Detaches and forgets one sub-frame; returns it, or null when there is none with `identifier`.
  CefRefPtr<SimFrame> RemoveSubFrame(const std::string& identifier);
  // The sub-frames, in the order they were added.
  std::vector<CefRefPtr<SimFrame>> sub_frames();
  // Detaches and forgets every sub-frame (the main frame's new document has none yet).
  void RemoveSubFrames();
  void SetPopup(bool popup) { is_popup_ = popup; }
  // A closed browser is no longer valid and its frames are detached.
  void Close();

  // Where messages that this browser's frames send go besides their records (the engine routes
  // them to the other process). Called on the sending thread.
  using OutgoingRoute =
      std::function<void(SimFrame* frame, CefProcessId target, CefRefPtr<CefProcessMessage>)>;
  void SetOutgoingRoute(OutgoingRoute route);
  void RouteOutgoing(SimFrame* frame, CefProcessId target, CefRefPtr<CefProcessMessage> message);

  // The browser-process client that receives the renderer's messages.
  void SetClient(CefRefPtr<CefClient> client);
  CefRefPtr<CefClient> client();
  // Hands a message that arrived from `source` to the client with the frame that sent it (the
  // engine calls it on the UI thread of the browser process) and records it. A message whose frame
  // no longer exists (it navigated away or went) reaches no one: false, with a WARNING line.
  bool DeliverProcessMessage(const std::string& frame_identifier, CefProcessId source,
                             CefRefPtr<CefProcessMessage> message);
  std::vector<ReceivedProcessMessage> received_messages() const;

  // The host's native window (none by default).
  void SetWindowHandle(HWND hwnd);
  HWND window_handle() const;
  // The host's CloseBrowser calls, by their force flag, in order. The close itself is left to the
  // test (Close).
  std::vector<bool> close_requests() const;
  void RecordCloseRequest(bool force_close);
  // Calls of the browser and its host that a user's action reaches, in order, as texts:
  // "Reload", "StopLoad", "GoBack", "GoForward", "Find(text,forward,match_case,find_next)" with
  // 0/1 flags, "StopFinding(0|1)", "NotifyMoveOrResizeStarted", "NotifyScreenInfoChanged",
  // "SetAccessibilityState(n)".
  std::vector<std::string> host_calls() const;
  void RecordHostCall(std::string call);
  void ClearHostCalls();

  // Windowless painting requests of the host, in order: Invalidate by element, and external
  // begin frames. The observers run after the record, on the calling thread (a test engine
  // answers an Invalidate with OnPaint there, as the engine does for a pop-up).
  std::vector<cef_paint_element_type_t> invalidations() const;
  int external_begin_frames() const;
  void RecordInvalidate(cef_paint_element_type_t type);
  void RecordExternalBeginFrame();
  void SetInvalidateObserver(std::function<void(cef_paint_element_type_t)> observer);
  void SetBeginFrameObserver(std::function<void()> observer);

  // A renderer of this browser that ended on its own (the engine calls it on the UI thread):
  // recorded, then the observer is called.
  void NotifyRendererTerminated(cef_termination_status_t status);
  std::vector<cef_termination_status_t> renderer_terminations() const;
  using TerminationObserver = std::function<void(cef_termination_status_t)>;
  void SetRendererTerminationObserver(TerminationObserver observer);

 private:
  explicit SimBrowser(int identifier);
  ~SimBrowser() override;
  // `given`, or the browser's next frame identifier when it is empty. The caller holds mutex_.
  std::string NextFrameIdentifierLocked(const std::string& given);

  mutable std::mutex mutex_;
  const int identifier_;
  bool is_popup_ = false;
  bool closed_ = false;
  int next_frame_ = 1;
  CefRefPtr<SimFrame> main_frame_;
  std::vector<CefRefPtr<SimFrame>> sub_frames_;
  OutgoingRoute route_;
  CefRefPtr<CefClient> client_;
  std::vector<ReceivedProcessMessage> received_;
  HWND window_handle_ = nullptr;
  std::vector<bool> close_requests_;
  std::vector<std::string> host_calls_;
  std::vector<cef_paint_element_type_t> invalidations_;
  int external_begin_frames_ = 0;
  std::function<void(cef_paint_element_type_t)> invalidate_observer_;
  std::function<void()> begin_frame_observer_;
  std::vector<cef_termination_status_t> terminations_;
  TerminationObserver termination_observer_;

  IMPLEMENT_REFCOUNTING(SimBrowser);
};

}  // namespace cef_sim
