// The browser application's delegate that switches off the engine's stored-data features (form,
// address and payment-card autofill, the credential service, the payment-method query) once the
// global request context is ready.
#pragma once

#include "shell/browser_process_app.h"

namespace client {

class AutofillDisabler : public BrowserProcessDelegate {
 public:
  AutofillDisabler() = default;

  // Sets every preference of kDisabledPreferences to false; one that the engine refuses is
  // logged and skipped.
  void OnContextInitialized(CefRefPtr<BrowserProcessApp> app) override;

 private:
  IMPLEMENT_REFCOUNTING(AutofillDisabler);
};

// The preferences set to false, in order.
inline constexpr const char* kDisabledPreferences[] = {
    "autofill.enabled",
    "autofill.profile_enabled",
    "autofill.credit_card_enabled",
    "credentials_enable_service",
    "payments.can_make_payment_enabled",
};

// Adds an AutofillDisabler to the browser application's delegates.
void AddAutofillDisabler(BrowserDelegateSet& delegates);

}  // namespace client
