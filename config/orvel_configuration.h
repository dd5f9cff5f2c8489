// The process-wide configuration store: string values and boolean permissions by key, the address
// and header prefix lists, the key filters for configuration texts, the change callbacks, the
// lockdown facade they act on, the single-instance lock and the volume control.
//
// Thread safety: the engine's UI thread writes; the IO thread (address checks) and the keyboard
// hook read. Every value, map and list is guarded by one lock, the prefix lists are immutable
// snapshots replaced whole, and callbacks and engine calls run outside the lock.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <json/value.h>
#include <log4cxx/logger.h>

#include "config/address_prefix_list.h"
#include "config/json_value_text.h"

namespace boost::interprocess {
class file_lock;
}

class LockdownDelegate;
class VolumeControl;

using ConfigChangeCallback = void (*)(std::string key, std::string value);

// The built-in default permissions, a JSON object text.
extern const char kDefaultPermissions[];

// Configuration key of the Authorization header's Basic credentials. Only the configuration file
// installed on the machine sets it (top level or "config" member); texts from the page never do.
inline constexpr char kAuthorizedHeaderCredentialsKey[] = "authorizedHeaderCredentials";
// The credentials of the Authorization header when the configuration names none.
inline constexpr char kDefaultAuthorizedHeaderCredentials[] = "Tm90QVJlYWxVc2VyOlBhc3M=";

class OrvelConfiguration {
 public:
  // The store of this process, built on first use.
  static OrvelConfiguration& Instance();
  // Replaces the process's store by a new one, as if the process had just started. Tests only,
  // while no other thread uses the store.
  static void ResetInstanceForTesting();

  // Public so that tests can build stores of their own; the system uses Instance.
  OrvelConfiguration();
  ~OrvelConfiguration();
  OrvelConfiguration(const OrvelConfiguration&) = delete;
  OrvelConfiguration& operator=(const OrvelConfiguration&) = delete;

  // --- Values ---
  // A copy of the key's string value (exact key); "" for a missing key, which stays missing.
  std::string GetString(const std::string& key);
  // The permission of the lower-cased name in the process's store; a missing one reads false and
  // stays missing.
  static bool GetPermission(const std::string& name);
  // The same lookup on this store.
  bool ReadPermission(const std::string& name);
  // Sets a value: "true"/"false" in any case set the permission, anything else the string value.
  // Fires the key's change callback (exact key) when the value changed.
  void SetConfig(std::string key, std::string value);
  // True when the stored permission changed.
  bool SetPermission(const std::string& name, bool value);
  bool IsWhitelistedKey(const std::string& key) const;
  bool IsIgnoredKey(const std::string& key) const;
  // Takes ownership; deletes the one held before.
  void SetVolumeControl(VolumeControl* volume_control);
  VolumeControl* GetVolumeControl();
  LockdownDelegate* GetDelegate();
  // How many string values and permissions are stored (reading a missing key adds none).
  size_t StringCount() {
    std::lock_guard<std::mutex> lock(lock_);
    return strings.size();
  }
  size_t PermissionCount() {
    std::lock_guard<std::mutex> lock(lock_);
    return permissions.size();
  }

  // --- Configuration file and texts ---
  // Browser process start-up: loads the file (once per process), keeps the delegate, registers the
  // change callbacks and takes the single-instance lock. 0 on success, -1 otherwise.
  int Init(LockdownDelegate* delegate);
  // Reads the file and applies it. Throws std::runtime_error.
  void Load();
  // Applies a whole configuration text as the file's content. Throws std::runtime_error.
  void Apply(const std::string& text);
  // Applies the members of a configuration text; whitelist_only skips keys the file may not set.
  // Throws std::runtime_error("Failed to read config file") for text that does not parse.
  void SetFromJson(const std::string& text, bool whitelist_only);
  // Routes a list member ("ValidURLPrefix", "AuthorizedHeaderPrefix"); other lists are dropped.
  void SetList(const std::string& key, std::vector<std::string> values);
  // Rewrites the local configuration file from an update text.
  void UpdateConfig(const std::string& text);
  // The text of the last configuration applied or written: what renderers receive.
  std::string GetRawText();
  Json::Value GetDocument();

  // --- Address lists ---
  // Replaces the valid address prefixes (plus "updateUrl" and "blob:") and rebuilds the engine's
  // cross-origin whitelist. Does nothing without a delegate.
  void SetValidUrlPrefixes(std::vector<std::string> prefixes);
  // True when the prefix list is empty or a prefix matches the address.
  bool IsUrlAllowed(const std::string& url);
  // True for an https or wss address that a header prefix matches; false for an empty list.
  bool IsAuthorizedHeaderUrl(const std::string& url);
  std::string GetLoaderUrl();
  // "baseUrl" (as written, with any fragment) + "#network-error/" + reason.
  std::string GetNetworkErrorUrl(const std::string& reason);
  // The stored lists, as texts.
  std::vector<std::string> GetValidUrlPrefixes();
  // The valid prefixes as last given, without the entries the store adds.
  std::vector<std::string> GetOwnValidUrlPrefixes();
  std::vector<std::string> GetOuIds();

  // --- Change callbacks ---
  // Replays every registered key that has a permission through OnConfigKeyChanged.
  void FireCallbacks();

 private:
  void LoadDefaultPermissions();
  bool SetPermissionLocked(const std::string& name, bool value);
  // Applies one top-level member of a configuration text.
  void SetMember(const std::string& name, const Json::Value& value, bool whitelist_only);
  // Applies a key that only the installed file may set: from a page text (whitelist_only false)
  // it is logged with its value masked and ignored.
  void SetInstalledFileOnlyKey(const std::string& name, const Json::Value& value,
                               bool whitelist_only);
  void SetValidUrlPrefixesFrom(std::vector<std::string> page_entries, const std::string& base_url,
                               const std::string& update_url);
  void SetAuthorizedHeaderPrefixes(std::vector<std::string> prefixes);
  int TakeInstanceLock();

  mutable std::mutex lock_;  // guards every field below that can change after construction

  std::string raw_text;
  Json::Value document;
  std::map<std::string, bool, std::less<>> permissions;
  std::map<std::string, std::string> strings;
  std::shared_ptr<const AddressPrefixList> valid_url_prefixes;
  std::vector<std::string> ou_ids;
  std::shared_ptr<const AddressPrefixList> authorized_header_prefixes;
  std::unordered_set<std::string> whitelist;
  std::unordered_set<std::string> ignored_keys;
  LockdownDelegate* delegate = nullptr;
  std::unique_ptr<boost::interprocess::file_lock> instance_lock;
  std::map<std::string, ConfigChangeCallback> callbacks;
  // Owned. One handed over by SetVolumeControl outlives the store (it is never deleted at exit);
  // only the built-in do-nothing one is deleted with the store.
  VolumeControl* volume_control = nullptr;
  bool volume_control_handed_over = false;
  // Init loads the file once; there is one store per process, so this is the process's once flag.
  bool load_attempted = false;
};

// The one change callback: acts on the store's delegate (the lockdown facade).
void OnConfigKeyChanged(std::string key, std::string value);

// The text with "/" appended when it is not empty and does not end with one.
std::string EnsureTrailingSlash(const std::string& text);
