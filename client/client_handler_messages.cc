// The client handler's hand-over of page-bridge messages to the bridge's dispatcher.
#include <chrono>

#include "bridge/browser_message_dispatcher.h"
#include "client/client_handler.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/root_window_manager.h"

namespace client {

// Implements PageMessageClient by forwarding each call to the ClientHandler it references. As a
// nested class, it can write the handler's field directly and call its members, so
// DispatchPageMessage never needs the handler itself.
class ClientHandler::PageMessageHandOver : public PageMessageClient {
 public:
  explicit PageMessageHandOver(ClientHandler& handler) : handler_(handler) {}

  void SetFocusOnEditableField(bool editable) override {
    handler_.focus_on_editable_field_ = editable;
  }
  void EchoTestProcessMessage(CefRefPtr<CefFrame> frame, CefRefPtr<CefProcessMessage> message,
                              int64_t arrival_time) override {
    handler_.EchoTestProcessMessage(frame, message, arrival_time);
  }
  void EchoTestSharedMemoryMessage(CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefProcessMessage> message,
                                   int64_t arrival_time) override {
    handler_.EchoTestSharedMemoryMessage(frame, message, arrival_time);
  }
  bool ClearClipboard(bool unused) override { return handler_.ClearClipboard(unused); }
  void UpdateClient() override { handler_.UpdateClient(); }
  void CloseAllOnQuit(CefRefPtr<CefBrowser> browser, int exit_code) override {
    handler_.CloseAllOnQuit(browser, exit_code);
  }

 private:
  // Not owned. The one instance in OnProcessMessageReceived is a stack local that lives only for
  // the dispatch call, so it cannot outlive the handler.
  ClientHandler& handler_;
};

bool ClientHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                             CefRefPtr<CefFrame> frame,
                                             CefProcessId source_process,
                                             CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_UI_THREAD();
  // Taken before the null check, the logging and the base handler's pass, so the echo tests time
  // from arrival. This is steady_clock time in nanoseconds, which is monotonic and not wall-clock
  // time.
  const int64_t arrival_time = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
  if (!message) return false;
  LOG(INFO) << "Client Handler: OnProcessMessageReceived: [" << message->GetName().ToString()
            << "]";
  // The base handler gets the first pick. When it reports the message handled, the page dispatch
  // is skipped.
  if (BaseClientHandler::OnProcessMessageReceived(browser, frame, source_process, message))
    return true;
  PageMessageHandOver hand_over(*this);
  // The dispatcher's result becomes the handled flag returned to the engine.
  return DispatchPageMessage(hand_over, browser, frame, source_process, message, arrival_time);
}

void ClientHandler::UpdateClient() {
  CEF_REQUIRE_UI_THREAD();
  RunUpdateStep(updater_, first_browser_);
}

void ClientHandler::CloseAllOnQuit(CefRefPtr<CefBrowser> /*browser*/, int /*exit_code*/) {
  // The browser and exit code are ignored. When no manager exists, nothing is closed.
  if (RootWindowManager* manager = CurrentRootWindowManager()) manager->CloseAllWindows(false);
}

}  // namespace client
