/*
 * Implements a request context that is also a preference registry. It keeps registered
 * preferences, content settings and the color scheme in a Storage that several contexts can share
 * through a shared_ptr. Every read and write locks that storage's mutex, so contexts sharing it
 * see each other's changes. A preference must first be registered with AddPreference, which fixes
 * its default value and its type, before SetPreference can change it.
 */
#include "platform/cef/sim/preferences.h"

#include "platform/cef/cef_task.h"

namespace cef_sim {

namespace {

// Names used in SetPreference's type-mismatch message; unknown types read "invalid".
const char* TypeName(CefValueType type) {
  switch (type) {
    case VTYPE_NULL: return "null";
    case VTYPE_BOOL: return "bool";
    case VTYPE_INT: return "int";
    case VTYPE_DOUBLE: return "double";
    case VTYPE_STRING: return "string";
    case VTYPE_BINARY: return "binary";
    case VTYPE_DICTIONARY: return "dictionary";
    case VTYPE_LIST: return "list";
    default: return "invalid";
  }
}

}  // namespace

PreferenceStore::PreferenceStore(bool is_global_context, std::string cache_path)
    : is_global_context_(is_global_context), cache_path_(std::move(cache_path)),
      storage_(std::make_shared<Storage>()) {}

// Shares the other context's storage and cache path but is never the global context.
PreferenceStore::PreferenceStore(PreferenceStore* other)
    : is_global_context_(false), cache_path_(other->cache_path_), storage_(other->storage_) {}

PreferenceStore::PreferenceStore(std::string cache_path, PreferenceStore* defaults_from)
    : is_global_context_(false), cache_path_(std::move(cache_path)),
      storage_(std::make_shared<Storage>()) {
  // Copies only the defaults: current values, content settings and the color scheme start fresh.
  std::lock_guard<std::mutex> lock(defaults_from->storage_->mutex);
  for (const auto& [name, e] : defaults_from->storage_->entries) {
    storage_->entries[name] = Entry{e.default_value->Copy(), nullptr};
  }
}

bool PreferenceStore::IsSharingWith(CefRefPtr<CefRequestContext> other) {
  auto* store = static_cast<PreferenceStore*>(other.get());
  // A null `other` gives false; two contexts share only when they hold the same Storage object.
  return store && store->storage_ == storage_;
}

void PreferenceStore::SetContentSetting(const CefString& requesting_url,
                                        const CefString& top_level_url,
                                        cef_content_setting_types_t content_type,
                                        cef_content_setting_values_t value) {
  std::lock_guard<std::mutex> lock(storage_->mutex);
  // Keyed by the exact pair of address strings and the type; there is no pattern matching.
  storage_->content_settings[{requesting_url.ToString(), top_level_url.ToString(), content_type}] =
      value;
}

cef_content_setting_values_t PreferenceStore::GetContentSetting(
    const CefString& requesting_url, const CefString& top_level_url,
    cef_content_setting_types_t content_type) {
  std::lock_guard<std::mutex> lock(storage_->mutex);
  auto it = storage_->content_settings.find(
      {requesting_url.ToString(), top_level_url.ToString(), content_type});
  // A combination never set reads CEF_CONTENT_SETTING_VALUE_DEFAULT.
  return it == storage_->content_settings.end() ? CEF_CONTENT_SETTING_VALUE_DEFAULT : it->second;
}

bool PreferenceStore::AddPreference(const CefString& name, CefRefPtr<CefValue> default_value) {
  // Rejects an empty name or a null default. emplace fails on a name that is already registered,
  // so the first default stays.
  if (name.empty() || !default_value) return false;
  std::lock_guard<std::mutex> lock(storage_->mutex);
  return storage_->entries.emplace(name.ToString(), Entry{default_value->Copy(), nullptr}).second;
}

bool PreferenceStore::HasPreference(const CefString& name) {
  std::lock_guard<std::mutex> lock(storage_->mutex);
  return storage_->entries.count(name.ToString()) > 0;
}

CefRefPtr<CefValue> PreferenceStore::GetPreference(const CefString& name) {
  std::lock_guard<std::mutex> lock(storage_->mutex);
  auto it = storage_->entries.find(name.ToString());
  if (it == storage_->entries.end()) return nullptr;
  const Entry& e = it->second;
  // Returns a copy of the current value, or of the default when no value is set.
  return (e.value ? e.value : e.default_value)->Copy();
}

CefRefPtr<CefDictionaryValue> PreferenceStore::GetAllPreferences(bool include_defaults) {
  CefRefPtr<CefDictionaryValue> all = CefDictionaryValue::Create();
  std::lock_guard<std::mutex> lock(storage_->mutex);
  for (const auto& [name, e] : storage_->entries) {
    // With include_defaults false, only preferences that have a value of their own are listed.
    if (!e.value && !include_defaults) continue;
    // "a.b.c" goes to all["a"]["b"]["c"].
    CefRefPtr<CefDictionaryValue> node = all;
    size_t start = 0;
    // Example: "a.b.c" creates dictionaries "a" and "b" and sets "c" in the inner one. Entries
    // come in name order, so a value at "a" is replaced by the dictionary that "a.b" needs.
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
      const std::string part = name.substr(start, dot - start);
      if (node->GetType(part) != VTYPE_DICTIONARY) node->SetDictionary(part, CefDictionaryValue::Create());
      node = node->GetDictionary(part);
      start = dot + 1;
    }
    node->SetValue(name.substr(start), e.value ? e.value : e.default_value);
  }
  return all;
}

bool PreferenceStore::CanSetPreference(const CefString& name) { return HasPreference(name); }

bool PreferenceStore::SetPreference(const CefString& name, CefRefPtr<CefValue> value,
                                    CefString& error) {
  // Checked before locking; off the UI thread nothing changes and the error is filled.
  if (!CefCurrentlyOn(TID_UI)) {
    error = "Must be called on the browser process UI thread";
    return false;
  }
  std::lock_guard<std::mutex> lock(storage_->mutex);
  auto it = storage_->entries.find(name.ToString());
  if (it == storage_->entries.end()) {
    error = "Trying to modify an unregistered preference";
    return false;
  }
  Entry& e = it->second;
  // A null value resets the preference to its default.
  if (!value) {
    e.value = nullptr;
    return true;
  }
  // The value must have the same type as the default. For example, a double given to an int
  // preference fails with "...type int to a value of type double".
  if (value->GetType() != e.default_value->GetType()) {
    error = std::string("Trying to set a preference of type ") +
            TypeName(e.default_value->GetType()) + " to a value of type " +
            TypeName(value->GetType());
    return false;
  }
  e.value = value->Copy();
  return true;
}

void PreferenceStore::SetChromeColorScheme(cef_color_variant_t variant, cef_color_t user_color) {
  std::lock_guard<std::mutex> lock(storage_->mutex);
  storage_->color_variant = variant;
  storage_->user_color = user_color;
}

cef_color_variant_t PreferenceStore::GetChromeColorSchemeMode() {
  std::lock_guard<std::mutex> lock(storage_->mutex);
  return storage_->color_variant;
}

cef_color_t PreferenceStore::GetChromeColorSchemeColor() {
  std::lock_guard<std::mutex> lock(storage_->mutex);
  return storage_->user_color;
}

}  // namespace cef_sim
