// The simulated engine's preference stores and request contexts (internal to the simulated
// engine).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/cef/cef_preference.h"
#include "platform/cef/cef_request_context.h"

namespace cef_sim {

class PreferenceStore : public CefRequestContext, public CefPreferenceRegistrar {
 public:
  // One registered preference.
  struct Entry {
    CefRefPtr<CefValue> default_value;
    CefRefPtr<CefValue> value;  // null while at the default
  };
  // What contexts that share storage have in common.
  struct Storage {
    // Guards every field of the Storage.
    std::mutex mutex;
    std::map<std::string, Entry> entries;
    // Keyed by requesting address, top-level address and content type.
    std::map<std::tuple<std::string, std::string, int>, cef_content_setting_values_t>
        content_settings;
    cef_color_variant_t color_variant = 0;
    cef_color_t user_color = 0;
  };

  // Starts with empty storage of its own.
  PreferenceStore(bool is_global_context, std::string cache_path);
  // A context sharing the storage of `other`.
  explicit PreferenceStore(PreferenceStore* other);
  // A new context whose preferences start from the defaults of `defaults_from`.
  PreferenceStore(std::string cache_path, PreferenceStore* defaults_from);

  // CefPreferenceRegistrar
  bool AddPreference(const CefString& name, CefRefPtr<CefValue> default_value) override;

  // CefPreferenceManager
  bool HasPreference(const CefString& name) override;
  CefRefPtr<CefValue> GetPreference(const CefString& name) override;
  CefRefPtr<CefDictionaryValue> GetAllPreferences(bool include_defaults) override;
  // True for any registered preference; no other check is made.
  bool CanSetPreference(const CefString& name) override;
  bool SetPreference(const CefString& name, CefRefPtr<CefValue> value, CefString& error) override;

  // CefRequestContext
  bool IsSame(CefRefPtr<CefRequestContext> other) override { return other.get() == this; }
  bool IsSharingWith(CefRefPtr<CefRequestContext> other) override;
  bool IsGlobal() override { return is_global_context_; }
  CefString GetCachePath() override { return cache_path_; }
  void SetContentSetting(const CefString& requesting_url, const CefString& top_level_url,
                         cef_content_setting_types_t content_type,
                         cef_content_setting_values_t value) override;
  cef_content_setting_values_t GetContentSetting(const CefString& requesting_url,
                                                 const CefString& top_level_url,
                                                 cef_content_setting_types_t content_type) override;

  void SetChromeColorScheme(cef_color_variant_t variant, cef_color_t user_color) override;
  cef_color_variant_t GetChromeColorSchemeMode() override;
  cef_color_t GetChromeColorSchemeColor() override;

 private:
  const bool is_global_context_;
  const std::string cache_path_;
  // Shared by every context made from this one, so the storage lives as long as any of them.
  std::shared_ptr<Storage> storage_;

  IMPLEMENT_REFCOUNTING(PreferenceStore);
};

}  // namespace cef_sim
