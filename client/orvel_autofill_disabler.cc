/*
 * Switches off a fixed list of engine preferences on the global request context once that context
 * is initialized. The work is done by a delegate, which AddAutofillDisabler registers with the
 * browser application.
 */
#include "client/orvel_autofill_disabler.h"

#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/cef_values.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace client {

void AutofillDisabler::OnContextInitialized(CefRefPtr<BrowserProcessApp> /*app*/) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ORVEL OnContextInitialized (AutofillDisabler) Delegate";
  CefRefPtr<CefRequestContext> context = CefRequestContext::GetGlobalContext();
  // Without a global context there is nowhere to set the preferences, so nothing is changed and
  // nothing is logged.
  if (!context) return;
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetBool(false);
  for (const char* name : kDisabledPreferences) {
    CefString error;
    context->SetPreference(name, value, error);
    if (!error.empty())
      LOG(ERROR) << "AutofillDisabler: failed to set [" << name << "] \u2013 " << error.ToString();
  }
}

void AddAutofillDisabler(BrowserDelegateSet& delegates) { delegates.Add(new AutofillDisabler()); }

}  // namespace client
