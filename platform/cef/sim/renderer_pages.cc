// Pages on real V8: the page's context, its minimal document, its inline scripts.
#include "platform/cef/sim/renderer_pages.h"

#include <cstdlib>
#include <sstream>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/page_document.h"
#include "platform/cef/sim/v8_sim.h"

namespace cef_sim {

namespace {

// Defines `document` (elements by id, title, URL, readyState, listeners) and the window's
// listeners from the page's data, and a hidden function that ends the load (readyState
// "complete", then DOMContentLoaded and load).
constexpr char kDocumentPrelude[] = R"JS((function (page) {
  'use strict';
  function Listeners() { this.map = {}; }
  Listeners.prototype.add = function (type, fn) {
    if (typeof fn !== 'function') return;
    (this.map[type] = this.map[type] || []).push(fn);
  };
  Listeners.prototype.remove = function (type, fn) {
    var list = this.map[type] || [];
    var i = list.indexOf(fn);
    if (i >= 0) list.splice(i, 1);
  };
  Listeners.prototype.fire = function (self, event) {
    (this.map[event.type] || []).slice().forEach(function (fn) { fn.call(self, event); });
  };
  // What the page asked of the browser, taken by the renderer after each run: new windows
  // (window.open, document picture-in-picture) and activated links.
  var requests = [];
  var userGesture = false;
  function ask(kind, url, target, features, flags) {
    requests.push([kind, String(url), String(target), String(features), String(flags),
                   userGesture ? '1' : '']);
  }
  function makeElement(data) {
    var listeners = new Listeners();
    var attributes = data.attributes;
    // A click with the user's modifier keys and button (the engine's event flags), bubbling from
    // the element to the document and the window; an activated link that no handler prevented
    // goes to the browser.
    function dispatchClick(flags) {
      var stopped = false;
      var event = {
        type: 'click', target: element, defaultPrevented: false,
        shiftKey: (flags & 2) !== 0, ctrlKey: (flags & 4) !== 0, altKey: (flags & 8) !== 0,
        metaKey: (flags & 128) !== 0, button: (flags & 32) !== 0 ? 1 : 0,
        preventDefault: function () { event.defaultPrevented = true; },
        stopPropagation: function () { stopped = true; }
      };
      try {
        if (typeof element.onclick === 'function' && element.onclick.call(element, event) === false)
          event.defaultPrevented = true;
        listeners.fire(element, event);
        if (!stopped) documentListeners.fire(document, event);
        if (!stopped) windowListeners.fire(window, event);
      } finally {
        if (!event.defaultPrevented && data.tag === 'a' &&
            Object.prototype.hasOwnProperty.call(attributes, 'href')) {
          ask('link', attributes.href, attributes.target || '', '', flags);
        }
      }
    }
    var element = {
      id: data.id,
      tagName: data.tag.toUpperCase(),
      textContent: data.text,
      innerText: data.text,
      innerHTML: data.text,
      value: attributes.value !== undefined ? attributes.value : '',
      style: {},
      onclick: null,
      getAttribute: function (name) {
        name = String(name).toLowerCase();
        return Object.prototype.hasOwnProperty.call(attributes, name) ? attributes[name] : null;
      },
      setAttribute: function (name, value) { attributes[String(name).toLowerCase()] = String(value); },
      addEventListener: function (type, fn) { listeners.add(type, fn); },
      removeEventListener: function (type, fn) { listeners.remove(type, fn); },
      click: function () { dispatchClick(0); }
    };
    Object.defineProperty(element, '__orvelSimUserClick', { value: dispatchClick });
    return element;
  }
  var elements = {};
  page.elements.forEach(function (data) {
    if (!Object.prototype.hasOwnProperty.call(elements, data.id)) elements[data.id] = makeElement(data);
  });
  var documentListeners = new Listeners();
  var windowListeners = new Listeners();
  var document = {
    title: page.title,
    URL: page.url,
    readyState: 'loading',
    getElementById: function (id) {
      id = String(id);
      return Object.prototype.hasOwnProperty.call(elements, id) ? elements[id] : null;
    },
    addEventListener: function (type, fn) { documentListeners.add(type, fn); },
    removeEventListener: function (type, fn) { documentListeners.remove(type, fn); }
  };
  Object.defineProperty(window, 'document', { value: document, enumerable: true });
  // New windows never exist in this renderer: window.open answers null whatever the browser
  // decides.
  window.open = function (url, name, features) {
    ask('open', url === undefined ? '' : url, name === undefined ? '' : name,
        features === undefined ? '' : features, 0);
    return null;
  };
  window.documentPictureInPicture = {
    requestWindow: function () {
      ask('pip', '', '', '', 0);
      return new Promise(function () {});
    }
  };
  Object.defineProperty(window, '__orvelSimUserClick', {
    value: function (id, flags) {
      if (!Object.prototype.hasOwnProperty.call(elements, id)) throw new Error('no element ' + id);
      userGesture = true;
      try {
        elements[id].__orvelSimUserClick(flags);
      } finally {
        userGesture = false;
      }
    }
  });
  Object.defineProperty(window, '__orvelSimTakeRequests', {
    value: function () {
      var taken = requests;
      requests = [];
      return taken;
    }
  });
  window.addEventListener = function (type, fn) { windowListeners.add(type, fn); };
  window.removeEventListener = function (type, fn) { windowListeners.remove(type, fn); };
  Object.defineProperty(window, '__orvelSimPageLoaded', {
    configurable: true,
    value: function () {
      delete window.__orvelSimPageLoaded;
      document.readyState = 'complete';
      documentListeners.fire(document, { type: 'DOMContentLoaded', target: document });
      windowListeners.fire(window, { type: 'load', target: window });
    }
  });
}))JS";

// Builds the object literal the prelude takes as `page`. Every string goes through JsonQuote, so
// it can be spliced into the prelude's call as script source. The URL is the committed one passed
// in. Elements keep page order. For a page titled A with one element of id x, tag a, text go and
// attribute href=/b, it gives
// {"title":"A","url":…,"elements":[{"id":"x","tag":"a","text":"go","attributes":{"href":"/b"}}]}.
// Elements sharing an id are all written out; the prelude keeps only the first.
std::string PageData(const PageDocument& page, const std::string& url) {
  std::ostringstream json;
  json << "{\"title\":" << JsonQuote(page.title) << ",\"url\":" << JsonQuote(url)
       << ",\"elements\":[";
  // Each element after the first is preceded by a comma.
  for (size_t i = 0; i < page.elements.size(); ++i) {
    const PageElement& e = page.elements[i];
    json << (i ? "," : "") << "{\"id\":" << JsonQuote(e.id) << ",\"tag\":" << JsonQuote(e.tag)
         << ",\"text\":" << JsonQuote(e.text) << ",\"attributes\":{";
    // Attributes get the same separator rule and are written in the container's own iteration
    // order.
    bool first = true;
    for (const auto& [name, value] : e.attributes) {
      json << (first ? "" : ",") << JsonQuote(name) << ":" << JsonQuote(value);
      first = false;
    }
    json << "}}";
  }
  json << "]}";
  return json.str();
}

}  // namespace

// A frame without a context returns early. Because the context and runner are cleared before
// anything else, a second release of the same frame finds no context and does nothing.
void ReleaseRendererPage(CefRefPtr<CefRenderProcessHandler> handler,
                         CefRefPtr<SimBrowser> browser, CefRefPtr<SimFrame> frame) {
  if (!frame) return;
  CefRefPtr<CefV8Context> context = frame->GetV8Context();
  if (!context) return;
  // From here on the frame reports no context, and the runner that reads it is gone. A release
  // during the handler's callback therefore cannot reach this context again.
  frame->SetV8Context(nullptr);
  frame->SetScriptRunner(nullptr);
  // The handler is told only while the context is still valid, and it is told inside that context.
  // An invalid context is still released below.
  if (handler && context->IsValid()) {
    context->Enter();
    handler->OnContextReleased(browser.get(), frame.get(), context);
    context->Exit();
  }
  ReleaseV8Context(context);
}

// The order is fixed: the old page is released, the URL is set, the html is parsed, then a context
// is created. After that come the document prelude, the frame's script runner, OnContextCreated,
// the inline scripts and finally the load events.
PageScriptsRun CommitRendererPage(CefRefPtr<CefRenderProcessHandler> handler,
                                  CefRefPtr<SimBrowser> browser,
                        CefRefPtr<SimFrame> frame, const std::string& url,
                        const std::string& html) {
  // Releasing first makes OnContextReleased for the old page come before OnContextCreated for the
  // new one. It also leaves the frame without a context if creation below fails.
  ReleaseRendererPage(handler, browser, frame);
  frame->SetURL(url);
  const PageDocument page = ParsePage(html, url);
  V8ContextSetup setup;
  setup.browser = browser.get();
  setup.frame = frame.get();
  setup.url = url;
  PageScriptsRun scripts_run;
  CefRefPtr<CefV8Context> context = CreateV8Context(setup);
  // When no context can be made, the frame stays without a context or runner. The page reports
  // zero scripts run and zero failed.
  if (!context) return scripts_run;
  frame->SetV8Context(context);
  // The prelude is a parenthesised function expression. Appending "(" data ");" calls it once with
  // the page object, defining document, the window's listeners and the hidden request and load
  // functions.
  const std::string prelude = std::string(kDocumentPrelude) + "(" + PageData(page, url) + ");";
  V8ScriptResult made = RunV8Script(context, prelude);
  // A failed prelude is only logged. The commit goes on, and the page's scripts still run.
  if (!made.ok) LOG(ERROR) << "The page's document could not be made: " << made.exception;
  // The frame owns its runner: it runs the frame's scripts in the frame's current context.
  SimFrame* raw = frame.get();
  // The raw pointer is enough because the frame holds the runner. The context is looked up on each
  // call, not captured, so a later commit's scripts reach that commit's context.
  frame->SetScriptRunner([raw](const ExecutedScript& script) {
    RunV8Script(raw->GetV8Context(), script.code, script.script_url, script.start_line);
  });
  // The handler sees the new context after document exists and before any inline script runs, so
  // whatever it adds to window is there for the page's scripts.
  if (handler) {
    context->Enter();
    handler->OnContextCreated(browser.get(), frame.get(), context);
    context->Exit();
  }
  // Inline scripts run in page order, each with the page URL and its own start line. With three
  // scripts where the second throws, the result is run 3, failed 1. If the context becomes
  // invalid, the loop stops and the remaining scripts are not counted.
  for (const PageScript& script : page.scripts) {
    if (!context->IsValid()) break;
    ++scripts_run.run;
    if (!RunV8Script(context, script.code, url, script.line).ok) ++scripts_run.failed;
  }
  // This fires readyState "complete", DOMContentLoaded and load. The guard skips the call when the
  // hidden function is no longer on window.
  if (context->IsValid()) {
    RunV8Script(context, "window.__orvelSimPageLoaded && window.__orvelSimPageLoaded();");
  }
  return scripts_run;
}

void ShutdownRendererPages() { ShutdownV8(); }

// The element id is JSON-quoted so it becomes a script string literal, and the flags go in as a
// decimal number. An unknown id makes the hidden function throw; RunV8Script's result is not
// looked at here.
void ClickRendererElement(CefRefPtr<SimFrame> frame, const std::string& element_id,
                          uint32_t event_flags) {
  if (!frame) return;
  CefRefPtr<CefV8Context> context = frame->GetV8Context();
  if (!context || !context->IsValid()) {
    LOG(WARNING) << "No page to click " << element_id << " in";
    return;
  }
  RunV8Script(context, "window.__orvelSimUserClick(" + JsonQuote(element_id) + ", " +
                           std::to_string(event_flags) + ");");
}

// Requests are drained from the page's queue, so each request is returned once. A missing frame or
// an invalid context gives an empty list.
std::vector<PageRequest> TakePageRequests(CefRefPtr<SimFrame> frame) {
  std::vector<PageRequest> taken;
  CefRefPtr<CefV8Context> context = frame ? frame->GetV8Context() : nullptr;
  if (!context || !context->IsValid()) return taken;
  CefRefPtr<CefV8Value> list;
  CefRefPtr<CefV8Exception> exception;
  context->Enter();
  // The ?: fallback yields an empty array when the hidden take function is absent, for example
  // after a failed prelude. Exit below runs whether or not Eval succeeded.
  if (context->Eval("window.__orvelSimTakeRequests ? window.__orvelSimTakeRequests() : []",
                    CefString(), 0, list, exception) &&
      list && list->IsArray()) {
    for (int i = 0; i < list->GetArrayLength(); ++i) {
      CefRefPtr<CefV8Value> entry = list->GetValue(i);
      // The prelude pushes six strings per request. Any entry of another shape is skipped rather
      // than read.
      if (!entry || !entry->IsArray() || entry->GetArrayLength() != 6) continue;
      auto text = [&](int index) { return entry->GetValue(index)->GetStringValue().ToString(); };
      PageRequest request;
      const std::string kind = text(0);
      // Only "link" and "pip" are matched; every other kind string counts as an open request.
      request.kind = kind == "link"  ? PageRequest::kLink
                     : kind == "pip" ? PageRequest::kPictureInPicture
                                     : PageRequest::kOpen;
      request.url = text(1);
      request.target = text(2);
      request.features = text(3);
      // The prelude stored the flags with String(flags), so "34" becomes 34. Text that is not a
      // number gives 0.
      request.event_flags = static_cast<uint32_t>(std::strtoul(text(4).c_str(), nullptr, 10));
      // The prelude writes "1" for a click made through the user-click path and an empty string
      // otherwise.
      request.user_gesture = !text(5).empty();
      taken.push_back(std::move(request));
    }
  }
  context->Exit();
  return taken;
}

}  // namespace cef_sim
