// The browser side of the engine wrapper's query router: pages send queries with a script
// function, handlers registered here answer them. Used on the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/cef_string.h"

struct CefMessageRouterConfig {
  // The page's script functions for sending and cancelling a query.
  CefString js_query_function = "cefQuery";
  CefString js_cancel_function = "cefQueryCancel";
  // Responses larger than this travel in shared memory.
  size_t message_size_threshold = 16 * 1024;
};

class CefMessageRouterBrowserSide : public virtual CefBaseRefCounted {
 public:
  // Answers one query, once (a persistent query may be answered with Success repeatedly).
  class Callback : public virtual CefBaseRefCounted {
   public:
    virtual void Success(const CefString& response) = 0;
    virtual void Failure(int error_code, const CefString& error_message) = 0;
  };

  // A query handler; owned by whoever adds it.
  class Handler {
   public:
    // True when the handler takes the query (and answers through `callback`).
    virtual bool OnQuery(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                         int64_t /*query_id*/, const CefString& /*request*/,
                         bool /*persistent*/, CefRefPtr<Callback> /*callback*/) {
      return false;
    }
    virtual void OnQueryCanceled(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                 int64_t /*query_id*/) {}
    virtual ~Handler() = default;
  };

  static CefRefPtr<CefMessageRouterBrowserSide> Create(const CefMessageRouterConfig& config);

  // Adds a handler first or last in the order queries are offered; false when already added.
  virtual bool AddHandler(Handler* handler, bool first) = 0;
  // Removes a handler, cancelling its pending queries; false when it was not added.
  virtual bool RemoveHandler(Handler* handler) = 0;
  // Cancels the pending queries of a browser (null: all) and of a handler (null: all).
  virtual void CancelPending(CefRefPtr<CefBrowser> browser, Handler* handler) = 0;
  virtual int GetPendingCount(CefRefPtr<CefBrowser> browser, Handler* handler) = 0;

  // To be called from the client's callbacks of the same names.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) = 0;
  // True when the message was a router message (handled here).
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                        CefProcessId source_process,
                                        CefRefPtr<CefProcessMessage> message) = 0;
};

class CefV8Context;

// The renderer side of the query router: the page's query functions in every script context, and
// the browser's answers to them. Used on the renderer's main thread.
class CefMessageRouterRendererSide : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefMessageRouterRendererSide> Create(const CefMessageRouterConfig& config);

  // To be called from the renderer's callbacks of the same names.
  virtual void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) = 0;
  virtual void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 CefRefPtr<CefV8Context> context) = 0;
  // True when the message was a router message (an answer to a query).
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                        CefProcessId source_process,
                                        CefRefPtr<CefProcessMessage> message) = 0;
};
