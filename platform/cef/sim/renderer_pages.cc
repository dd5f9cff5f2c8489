// Pages on real V8: the page's context, its minimal document, its inline scripts.
#include "platform/cef/sim/renderer_pages.h"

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
  function makeElement(data) {
    var listeners = new Listeners();
    var attributes = data.attributes;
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
      click: function () {
        var event = { type: 'click', target: element, preventDefault: function () {} };
        if (typeof element.onclick === 'function') element.onclick.call(element, event);
        listeners.fire(element, event);
      }
    };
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

std::string PageData(const PageDocument& page, const std::string& url) {
  std::ostringstream json;
  json << "{\"title\":" << JsonQuote(page.title) << ",\"url\":" << JsonQuote(url)
       << ",\"elements\":[";
  for (size_t i = 0; i < page.elements.size(); ++i) {
    const PageElement& e = page.elements[i];
    json << (i ? "," : "") << "{\"id\":" << JsonQuote(e.id) << ",\"tag\":" << JsonQuote(e.tag)
         << ",\"text\":" << JsonQuote(e.text) << ",\"attributes\":{";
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

void ReleaseRendererPage(CefRefPtr<CefRenderProcessHandler> handler,
                         CefRefPtr<SimBrowser> browser, CefRefPtr<SimFrame> frame) {
  if (!frame) return;
  CefRefPtr<CefV8Context> context = frame->GetV8Context();
  if (!context) return;
  frame->SetV8Context(nullptr);
  frame->SetScriptRunner(nullptr);
  if (handler && context->IsValid()) {
    context->Enter();
    handler->OnContextReleased(browser.get(), frame.get(), context);
    context->Exit();
  }
  ReleaseV8Context(context);
}

PageScriptsRun CommitRendererPage(CefRefPtr<CefRenderProcessHandler> handler,
                                  CefRefPtr<SimBrowser> browser,
                        CefRefPtr<SimFrame> frame, const std::string& url,
                        const std::string& html) {
  ReleaseRendererPage(handler, browser, frame);
  frame->SetURL(url);
  const PageDocument page = ParsePage(html, url);
  V8ContextSetup setup;
  setup.browser = browser.get();
  setup.frame = frame.get();
  setup.url = url;
  PageScriptsRun scripts_run;
  CefRefPtr<CefV8Context> context = CreateV8Context(setup);
  if (!context) return scripts_run;
  frame->SetV8Context(context);
  const std::string prelude = std::string(kDocumentPrelude) + "(" + PageData(page, url) + ");";
  V8ScriptResult made = RunV8Script(context, prelude);
  if (!made.ok) LOG(ERROR) << "The page's document could not be made: " << made.exception;
  // The frame owns its runner: it runs the frame's scripts in the frame's current context.
  SimFrame* raw = frame.get();
  frame->SetScriptRunner([raw](const ExecutedScript& script) {
    RunV8Script(raw->GetV8Context(), script.code, script.script_url, script.start_line);
  });
  if (handler) {
    context->Enter();
    handler->OnContextCreated(browser.get(), frame.get(), context);
    context->Exit();
  }
  for (const PageScript& script : page.scripts) {
    if (!context->IsValid()) break;
    ++scripts_run.run;
    if (!RunV8Script(context, script.code, url, script.line).ok) ++scripts_run.failed;
  }
  if (context->IsValid()) {
    RunV8Script(context, "window.__orvelSimPageLoaded && window.__orvelSimPageLoaded();");
  }
  return scripts_run;
}

void ShutdownRendererPages() { ShutdownV8(); }

void ClickRendererElement(CefRefPtr<SimFrame> frame, const std::string& element_id) {
  if (!frame) return;
  CefRefPtr<CefV8Context> context = frame->GetV8Context();
  if (!context || !context->IsValid()) {
    LOG(WARNING) << "No page to click " << element_id << " in";
    return;
  }
  RunV8Script(context, "(function (id) { var e = document.getElementById(id); if (e) e.click(); "
                       "else throw new Error('no element ' + id); })(" +
                           JsonQuote(element_id) + ");");
}

}  // namespace cef_sim
