// The browser side of the wrapper's query router. A page's query arrives as the process message
// "<query function>Msg" with (context id, request id, request text, persistent); the answer goes
// back to the same frame as "<query function>Msg" with (context id, request id, true, response)
// or (context id, request id, false, error code, error text). A cancel arrives as
// "<cancel function>Msg" with (context id, request id).
#include <map>
#include <utility>
#include <vector>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/cef/wrapper/cef_message_router.h"

namespace {

// The error code of a query that no handler took.
constexpr int kUnhandledQuery = -1;

// One outstanding query, stored in pending_ under its router-wide query id. Browser and frame are
// kept as ids, not objects, so an answer looks them up again and is dropped when either has gone.
// context_id and request_id are echoed back so the renderer can match the answer.
struct PendingQuery {
  int browser_id;
  std::string frame_id;
  int context_id;
  int request_id;
  bool persistent;
  CefMessageRouterBrowserSide::Handler* handler;
};

class MessageRouterBrowserSide : public CefMessageRouterBrowserSide {
 public:
  // The answer reuses the query message name, so the renderer tells answers apart only by their
  // arguments.
  explicit MessageRouterBrowserSide(const CefMessageRouterConfig& config)
      : query_message_(config.js_query_function.ToString() + "Msg"),
        cancel_message_(config.js_cancel_function.ToString() + "Msg") {}

  bool AddHandler(Handler* handler, bool first) override {
    CEF_REQUIRE_UI_THREAD();
    if (!handler || Contains(handler)) return false;
    // With first set, the handler goes ahead of all others and is asked first about each new
    // query.
    handlers_.insert(first ? handlers_.begin() : handlers_.end(), handler);
    return true;
  }

  bool RemoveHandler(Handler* handler) override {
    CEF_REQUIRE_UI_THREAD();
    if (!Contains(handler)) return false;
    // The handler's pending queries are cancelled, with OnQueryCanceled called for each, before it
    // leaves the list.
    CancelWhere([handler](const PendingQuery& q) { return q.handler == handler; });
    std::erase(handlers_, handler);
    return true;
  }

  void CancelPending(CefRefPtr<CefBrowser> browser, Handler* handler) override {
    CEF_REQUIRE_UI_THREAD();
    // A null browser gives id 0, which matches every browser, and a null handler matches every
    // handler; GetPendingCount filters the same way.
    const int id = browser ? browser->GetIdentifier() : 0;
    CancelWhere([id, handler](const PendingQuery& q) {
      return (id == 0 || q.browser_id == id) && (!handler || q.handler == handler);
    });
  }

  int GetPendingCount(CefRefPtr<CefBrowser> browser, Handler* handler) override {
    CEF_REQUIRE_UI_THREAD();
    const int id = browser ? browser->GetIdentifier() : 0;
    int count = 0;
    for (const auto& [query_id, q] : pending_) {
      if ((id == 0 || q.browser_id == id) && (!handler || q.handler == handler)) ++count;
    }
    return count;
  }

  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override { CancelPending(browser, nullptr); }

  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) override {
    CancelPending(browser, nullptr);
  }

  void OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override {
    CEF_REQUIRE_UI_THREAD();
    if (!browser || !frame) return;
    const int id = browser->GetIdentifier();
    const std::string frame_id = frame->GetIdentifier().ToString();
    // A new navigation in a frame cancels the queries that frame sent, matched by browser id and
    // frame id.
    CancelWhere([&](const PendingQuery& q) { return q.browser_id == id && q.frame_id == frame_id; });
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefProcessId, CefRefPtr<CefProcessMessage> message) override {
    CEF_REQUIRE_UI_THREAD();
    if (!message) return false;
    const std::string name = message->GetName().ToString();
    // Other names return false so the caller can route them elsewhere. Malformed router messages
    // still return true, since they carry this router's names.
    if (name != query_message_ && name != cancel_message_) return false;
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (!browser || !frame || !args || args->GetSize() < 2 || args->GetType(0) != VTYPE_INT ||
        args->GetType(1) != VTYPE_INT) {
      LOG(WARNING) << "Malformed query router message " << name << " dropped";
      return true;
    }
    const int context_id = args->GetInt(0);
    const int request_id = args->GetInt(1);
    // A cancel whose ids match no pending query does nothing and is still reported handled.
    if (name == cancel_message_) {
      CancelWhere([&](const PendingQuery& q) {
        return q.browser_id == browser->GetIdentifier() && q.context_id == context_id &&
               q.request_id == request_id;
      });
      return true;
    }
    if (args->GetSize() < 4 || args->GetType(2) != VTYPE_STRING ||
        args->GetType(3) != VTYPE_BOOL) {
      LOG(WARNING) << "Malformed query router message " << name << " dropped";
      return true;
    }
    // Ids start at 1 and only grow, so a late callback for a finished query finds nothing in
    // pending_.
    const int64_t query_id = ++last_query_id_;
    PendingQuery query{browser->GetIdentifier(), frame->GetIdentifier().ToString(), context_id,
                       request_id, args->GetBool(3), nullptr};
    // Handlers may remove themselves while asked; ask a copy of the list.
    const std::vector<Handler*> handlers = handlers_;
    // Every handler is tried in turn under the same query id. The entry is put in pending_ before
    // OnQuery, so a handler that answers at once finds it. It is removed again when that handler
    // declines.
    for (Handler* handler : handlers) {
      query.handler = handler;
      pending_[query_id] = query;
      CefRefPtr<Callback> callback(new CallbackImpl(this, query_id));
      if (handler->OnQuery(browser, frame, query_id, args->GetString(2), query.persistent,
                           callback)) {
        return true;
      }
      pending_.erase(query_id);
    }
    // No handler took the query, so the renderer gets a failure with code -1 and the text
    // "Unhandled".
    Answer(query, false, "", kUnhandledQuery, "Unhandled");
    return true;
  }

 private:
  // Given to a handler for one query id. It holds a reference to the router, so an answer that
  // comes after the handler's removal can still reach the router.
  class CallbackImpl : public Callback {
   public:
    CallbackImpl(CefRefPtr<MessageRouterBrowserSide> router, int64_t query_id)
        : router_(router), query_id_(query_id) {}
    void Success(const CefString& response) override {
      Run(base::BindOnce(&MessageRouterBrowserSide::Succeed, router_, query_id_,
                         response.ToString()));
    }
    void Failure(int error_code, const CefString& error_message) override {
      Run(base::BindOnce(&MessageRouterBrowserSide::Fail, router_, query_id_, error_code,
                         error_message.ToString()));
    }

   private:
    static void Run(base::OnceClosure closure) {
      // The answer runs at once on the UI thread and is posted there otherwise, so Succeed and
      // Fail only touch pending_ on the UI thread.
      if (CefCurrentlyOn(TID_UI)) std::move(closure).Run();
      else CefPostTask(TID_UI, std::move(closure));
    }
    CefRefPtr<MessageRouterBrowserSide> router_;
    const int64_t query_id_;
    IMPLEMENT_REFCOUNTING(CallbackImpl);
  };

  bool Contains(Handler* handler) const {
    return std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end();
  }

  template <class Predicate>
  void CancelWhere(Predicate predicate) {
    // Matches are removed first and handlers told afterwards. A handler that calls back into the
    // router from OnQueryCanceled therefore never finds the cancelled queries, and the erase loop
    // is not disturbed.
    std::vector<std::pair<int64_t, PendingQuery>> cancelled;
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (predicate(it->second)) {
        cancelled.push_back(*it);
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& [query_id, q] : cancelled) {
      CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(q.browser_id);
      // The browser or frame may already be gone; the handler is then told with null objects.
      CefRefPtr<CefFrame> frame = browser ? browser->GetFrameByIdentifier(q.frame_id) : nullptr;
      q.handler->OnQueryCanceled(browser, frame, query_id);
    }
  }

  void Succeed(int64_t query_id, const std::string& response) {
    auto it = pending_.find(query_id);
    if (it == pending_.end()) return;  // answered or cancelled already
    const PendingQuery query = it->second;
    // A persistent query stays pending after a success so the handler can answer it again; a
    // non-persistent one ends here.
    if (!query.persistent) pending_.erase(it);
    Answer(query, true, response, 0, "");
  }

  void Fail(int64_t query_id, int error_code, const std::string& error_message) {
    auto it = pending_.find(query_id);
    if (it == pending_.end()) return;
    const PendingQuery query = it->second;
    // A failure ends the query whether or not it is persistent.
    pending_.erase(it);
    Answer(query, false, "", error_code, error_message);
  }

  void Answer(const PendingQuery& query, bool success, const std::string& response,
              int error_code, const std::string& error_message) {
    CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(query.browser_id);
    CefRefPtr<CefFrame> frame = browser ? browser->GetFrameByIdentifier(query.frame_id) : nullptr;
    // Without the frame there is nowhere to send the answer, so it is dropped.
    if (!frame) return;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(query_message_);
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    args->SetInt(0, query.context_id);
    args->SetInt(1, query.request_id);
    args->SetBool(2, success);
    if (success) {
      args->SetString(3, response);
    } else {
      args->SetInt(3, error_code);
      args->SetString(4, error_message);
    }
    frame->SendProcessMessage(PID_RENDERER, message);
  }

  const std::string query_message_;
  const std::string cancel_message_;
  std::vector<Handler*> handlers_;
  // std::map keeps queries in id order, so each cancellation reaches handlers oldest first.
  std::map<int64_t, PendingQuery> pending_;
  int64_t last_query_id_ = 0;
  IMPLEMENT_REFCOUNTING(MessageRouterBrowserSide);
};

}  // namespace

CefRefPtr<CefMessageRouterBrowserSide> CefMessageRouterBrowserSide::Create(
    const CefMessageRouterConfig& config) {
  return new MessageRouterBrowserSide(config);
}
