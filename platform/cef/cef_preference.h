// The engine's preferences: registered with their defaults at start-up, then read and set by name.
#pragma once

#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/cef_values.h"

// Handed to the browser process handler while the engine starts, to register custom preferences.
class CefPreferenceRegistrar {
 public:
  // False when the name is empty, taken, or the default value missing.
  virtual bool AddPreference(const CefString& name, CefRefPtr<CefValue> default_value) = 0;

 protected:
  virtual ~CefPreferenceRegistrar() = default;
};

class CefPreferenceManager : public virtual CefBaseRefCounted {
 public:
  // The global preferences; null before CefInitialize and after CefShutdown. UI thread.
  static CefRefPtr<CefPreferenceManager> GetGlobalPreferenceManager();

  virtual bool HasPreference(const CefString& name) = 0;
  // A copy of the value, or null when the preference does not exist.
  virtual CefRefPtr<CefValue> GetPreference(const CefString& name) = 0;
  // Every preference, names split at "." into nested dictionaries.
  virtual CefRefPtr<CefDictionaryValue> GetAllPreferences(bool include_defaults) = 0;
  virtual bool CanSetPreference(const CefString& name) = 0;
  // Sets (or, with a null value, resets to its default) a known preference. False with an error
  // text when the name is unknown, the type differs from the default's, or the caller is not on
  // the UI thread.
  virtual bool SetPreference(const CefString& name, CefRefPtr<CefValue> value,
                             CefString& error) = 0;
};
