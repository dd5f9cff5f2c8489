// The engine's request context: the profile that browsers share; its preferences live here.
#pragma once

#include <cstdint>

#include "platform/cef/cef_preference.h"
#include "platform/cef/cef_string.h"

class CefRequestContextHandler;

struct CefRequestContextSettings {
  size_t size = sizeof(CefRequestContextSettings);
  CefString cache_path;
  int persist_session_cookies = 0;
  CefString accept_language_list;
  CefString cookieable_schemes_list;
  int cookieable_schemes_exclude_defaults = 0;
};

typedef enum {
  CEF_CONTENT_SETTING_TYPE_COOKIES = 0,
  CEF_CONTENT_SETTING_TYPE_IMAGES = 1,
  CEF_CONTENT_SETTING_TYPE_JAVASCRIPT = 2,
  CEF_CONTENT_SETTING_TYPE_POPUPS = 3,
  CEF_CONTENT_SETTING_TYPE_GEOLOCATION = 4,
  CEF_CONTENT_SETTING_TYPE_NOTIFICATIONS = 5,
  CEF_CONTENT_SETTING_TYPE_AUTO_SELECT_CERTIFICATE = 6,
  CEF_CONTENT_SETTING_TYPE_MIXEDSCRIPT = 7,
  CEF_CONTENT_SETTING_TYPE_MEDIASTREAM_MIC = 8,
  CEF_CONTENT_SETTING_TYPE_MEDIASTREAM_CAMERA = 9,
} cef_content_setting_types_t;

typedef enum {
  CEF_CONTENT_SETTING_VALUE_DEFAULT = 0,
  CEF_CONTENT_SETTING_VALUE_ALLOW,
  CEF_CONTENT_SETTING_VALUE_BLOCK,
  CEF_CONTENT_SETTING_VALUE_ASK,
} cef_content_setting_values_t;

// Colour variants of the Chrome-style theme: 0 system, 1 light, 2 dark, higher values are tonal
// variants.
typedef int cef_color_variant_t;
// 32-bit ARGB; 0 is no colour.
typedef uint32_t cef_color_t;

class CefRequestContext : public CefPreferenceManager {
 public:
  // The global context; null before CefInitialize and after CefShutdown.
  static CefRefPtr<CefRequestContext> GetGlobalContext();
  // A new context with its own settings, or one sharing the storage of `other`. The handler's
  // OnRequestContextInitialized follows on the UI thread. Null when the engine does not run.
  static CefRefPtr<CefRequestContext> CreateContext(const CefRequestContextSettings& settings,
                                                    CefRefPtr<CefRequestContextHandler> handler);
  static CefRefPtr<CefRequestContext> CreateContext(CefRefPtr<CefRequestContext> other,
                                                    CefRefPtr<CefRequestContextHandler> handler);

  // The Chrome-style colour scheme of the browsers of this context. UI thread.
  virtual void SetChromeColorScheme(cef_color_variant_t variant, cef_color_t user_color) = 0;
  virtual cef_color_variant_t GetChromeColorSchemeMode() = 0;
  virtual cef_color_t GetChromeColorSchemeColor() = 0;
  virtual bool IsSame(CefRefPtr<CefRequestContext> other) = 0;
  virtual bool IsSharingWith(CefRefPtr<CefRequestContext> other) = 0;
  virtual bool IsGlobal() = 0;
  virtual CefString GetCachePath() = 0;
  // A content setting for a pair of addresses.
  virtual void SetContentSetting(const CefString& requesting_url, const CefString& top_level_url,
                                 cef_content_setting_types_t content_type,
                                 cef_content_setting_values_t value) = 0;
  virtual cef_content_setting_values_t GetContentSetting(const CefString& requesting_url,
                                                         const CefString& top_level_url,
                                                         cef_content_setting_types_t content_type) = 0;
};
