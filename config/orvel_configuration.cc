/*
 * Keeps the process's configuration store: one instance built on first use through a
 * function-local static, with the defaults, key filters and a volume control installed by the
 * constructor. Every read and write takes the one mutex lock_, and getters return copies, so
 * callers never hold references into guarded state. SetConfig sorts each value into a permission
 * or a string, then fires the key's change callback only after the lock is released. The
 * destructor deletes the volume control or keeps it, depending on whether SetVolumeControl ever
 * ran.
 */
#include "config/orvel_configuration.h"

#include <string_view>
#include <utility>

#include <boost/interprocess/sync/file_lock.hpp>

#include "common/text_util.h"
#include "config/json_text_parse.h"
#include "config/lockdown_delegate.h"
#include "config/log_redaction.h"
#include "config/log_setup.h"
#include "platform/cef/cef_logging.h"

// Parsed by LoadDefaultPermissions. Its names must stay the same as kDefaultPermissionNames, which
// is the fallback when this text fails to parse.
const char kDefaultPermissions[] = R"({
  "AllowAltKeys": false,
  "AllowAltTab": false,
  "AllowDiskFileLogging": false,
  "AllowFunctionKeys": false,
  "AllowMenuKeys": false,
  "AllowMouseRightClick": false,
  "AllowPrintScreen": false,
  "AllowSystemEventLogging": false,
  "CacheBrowserToMemory": true,
  "ClearClipboardOnBegin": true,
  "ClearClipboardOnExit": true,
  "HideTaskBar": true,
  "ShowWindowMaximized": true,
  "SingleWindow": true,
  "autoUpdate": false
})";

namespace {

// The names of kDefaultPermissions in the same order. When that text does not parse, each name is
// stored lower-cased as false, so all fifteen are present either way.
constexpr const char* kDefaultPermissionNames[] = {
    "AllowAltKeys",          "AllowAltTab",          "AllowDiskFileLogging", "AllowFunctionKeys",
    "AllowMenuKeys",         "AllowMouseRightClick", "AllowPrintScreen",     "AllowSystemEventLogging",
    "CacheBrowserToMemory",  "ClearClipboardOnBegin", "ClearClipboardOnExit", "HideTaskBar",
    "ShowWindowMaximized",   "SingleWindow",         "autoUpdate"};

}  // namespace

namespace {

// The volume control a destroyed store still held (see the destructor).
VolumeControl* volatile g_volume_control_kept_until_exit = nullptr;

// Returned by reference so that ResetInstanceForTesting can swap the store. The static is built
// once on first call and destroyed at exit, which runs the store's destructor.
std::unique_ptr<OrvelConfiguration>& InstanceHolder() {
  static std::unique_ptr<OrvelConfiguration> instance = std::make_unique<OrvelConfiguration>();
  return instance;
}

}  // namespace

OrvelConfiguration& OrvelConfiguration::Instance() { return *InstanceHolder(); }

void OrvelConfiguration::ResetInstanceForTesting() {
  // Unlike at exit, a handed-over volume control goes too: it belongs to the test that gave it.
  InstanceHolder()->SetVolumeControl(nullptr);
  // The old store is destroyed here. After the line above it holds a null, handed-over volume
  // control, so its destructor only stores null in the static.
  InstanceHolder() = std::make_unique<OrvelConfiguration>();
  ForgetLogSecretsForTesting();
}

// Both prefix lists start as empty lists rather than null pointers, so readers can dereference
// them before any list is set.
OrvelConfiguration::OrvelConfiguration()
    : valid_url_prefixes(std::make_shared<AddressPrefixList>()),
      authorized_header_prefixes(std::make_shared<AddressPrefixList>()),
      whitelist{"toolkitUrl",
                "ouIds",
                "deviceId",
                "secret",
                "config",
                "updateDate",
                "config.autoUpdate",
                "config.baseUrl",
                "config.contentCache",
                "config.contentCacheEnable",
                "config.prumilDeviceId",
                "config.prumilDeviceName",
                "config.deviceId",
                "config.districtId",
                "config.districtName",
                "config.groupKey",
                "config.httpsProxy",
                "config.fenwarUrl",
                "config.loadSimulationEnable",
                "config.orgUnitId",
                "config.orgUnitName",
                "config.schoolId",
                "config.schoolName",
                "config.startupUrl",
                "config.updateDate",
                "config.updateFile"},
      ignored_keys{"client",     "computerDetails", "createDate", "createdFromLoader",
                   "externalIp", "groupIds",        "internalIp", "joinType",
                   "lastSeenDate", "latitude",      "longitude"},
      volume_control(new VolumeControl()) {
  // The store's logger exists from construction on; nothing is written through it.
  log4cxx::Logger::getLogger("com.orvel.oc.OrvelConfiguration");
  SetUpRootAppender();
  LoadDefaultPermissions();
}

OrvelConfiguration::~OrvelConfiguration() {
  // The system's volume control restores the start-up level when it is deleted; the store does not
  // do that at exit, so a handed-over one is left alone.
  if (!volume_control_handed_over) {
    delete volume_control;
    return;
  }
  // The handed-over one stays open until the process ends: keep it reachable from a static.
  g_volume_control_kept_until_exit = volume_control;
}

void OrvelConfiguration::LoadDefaultPermissions() {
  Json::Value root;
  std::string errors;
  // Parsing touches no store state, so it runs before the lock is taken.
  const bool parsed = ParseJsonText(kDefaultPermissions, &root, &errors);
  std::lock_guard<std::mutex> lock(lock_);
  if (parsed && root.isObject()) {
    for (const std::string& name : root.getMemberNames()) {
      // Keys are stored lower-cased, so "autoUpdate" lands as "autoupdate", the form
      // ReadPermission looks up.
      permissions[client::ToLower(name)] = root[name].asBool();
    }
    return;
  }
  LOG(ERROR) << "Failed to parse default permissions: " << errors;
  for (const char* name : kDefaultPermissionNames) permissions[client::ToLower(name)] = false;
}

std::string OrvelConfiguration::GetString(const std::string& key) {
  std::lock_guard<std::mutex> lock(lock_);
  const auto found = strings.find(key);
  return found == strings.end() ? std::string() : found->second;
}

bool OrvelConfiguration::GetPermission(const std::string& name) {
  return Instance().ReadPermission(name);
}

bool OrvelConfiguration::ReadPermission(const std::string& name) {
  // The keyboard hook reads permissions for key events: a name already stored is found without
  // allocating (lower-cased on the stack when short enough).
  char buffer[64];
  // permissions uses std::less<>, so find accepts this string_view without building a std::string.
  // Example: "AllowAltTab" (11 chars) is lowered into buffer as "allowalttab"; on this path only
  // ASCII A to Z are changed.
  std::string_view lower;
  std::string long_lower;
  if (name.size() <= sizeof(buffer)) {
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    lower = std::string_view(buffer, name.size());
  } else {
    long_lower = client::ToLower(name);
    lower = long_lower;
  }
  std::lock_guard<std::mutex> lock(lock_);
  const auto found = permissions.find(lower);
  // A missing name reads false, and find inserts nothing, unlike operator[] in
  // SetPermissionLocked.
  return found != permissions.end() && found->second;
}

bool OrvelConfiguration::SetPermission(const std::string& name, bool value) {
  std::lock_guard<std::mutex> lock(lock_);
  return SetPermissionLocked(name, value);
}

// The caller holds lock_. operator[] inserts a missing name as false, so SetPermissionLocked("X",
// false) on an absent name adds "x" and returns false (no change), while true would return true.
bool OrvelConfiguration::SetPermissionLocked(const std::string& name, bool value) {
  bool& stored = permissions[client::ToLower(name)];
  if (stored == value) return false;
  stored = value;
  return true;
}

void OrvelConfiguration::SetConfig(std::string key, std::string value) {
  // Example: SetConfig("HideTaskBar", "TRUE") gives lower_value "true", so permission
  // "hidetaskbar" is set, while the callback is still looked up under the exact key "HideTaskBar".
  const std::string lower_value = client::ToLower(value);
  // Known to the log before any line can show it, this one included ("true" and "false" set a
  // permission, no text).
  if (IsSecretConfigKey(key) && lower_value != "true" && lower_value != "false")
    RememberLogSecret(value);
  LOG(ERROR) << "Setting config " << key << " to " << RedactConfigValue(key, value);
  bool changed;
  ConfigChangeCallback callback;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (lower_value == "true") {
      changed = SetPermissionLocked(key, true);
    } else if (lower_value == "false") {
      changed = SetPermissionLocked(key, false);
    } else {
      // String values keep the exact key and the value as given; only the true/false test ignores
      // case.
      std::string& stored = strings[key];
      changed = stored != value;
      stored = value;
    }
    const auto found = callbacks.find(key);
    // The callback pointer is copied out under the lock so that it can run after the lock is
    // released.
    callback = found == callbacks.end() ? nullptr : found->second;
  }
  // lock_ is a non-recursive std::mutex, so calling the callback outside it lets the callback read
  // or write the store without deadlock. An unchanged value fires nothing.
  if (callback && changed) {
    LOG(ERROR) << "Found a callback for changed key: " << key << ", calling it.";
    callback(key, value);
  }
}

bool OrvelConfiguration::IsWhitelistedKey(const std::string& key) const {
  // An empty whitelist admits every key, whereas an empty ignored_keys set ignores none.
  return whitelist.empty() || whitelist.count(key) > 0;
}

bool OrvelConfiguration::IsIgnoredKey(const std::string& key) const {
  return !ignored_keys.empty() && ignored_keys.count(key) > 0;
}

void OrvelConfiguration::SetVolumeControl(VolumeControl* new_volume_control) {
  VolumeControl* old;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // The old control is swapped out under the lock and deleted after release. handed_over becomes
    // true even for nullptr, so the destructor then keeps, rather than deletes, whatever is held.
    old = std::exchange(volume_control, new_volume_control);
    volume_control_handed_over = true;
  }
  delete old;
}

VolumeControl* OrvelConfiguration::GetVolumeControl() {
  std::lock_guard<std::mutex> lock(lock_);
  return volume_control;
}

LockdownDelegate* OrvelConfiguration::GetDelegate() {
  std::lock_guard<std::mutex> lock(lock_);
  return delegate;
}

std::string OrvelConfiguration::GetRawText() {
  std::lock_guard<std::mutex> lock(lock_);
  return raw_text;
}

Json::Value OrvelConfiguration::GetDocument() {
  std::lock_guard<std::mutex> lock(lock_);
  return document;
}

// The list object is const and replaced whole, so copying its entries under the lock gives a
// consistent snapshot.
std::vector<std::string> OrvelConfiguration::GetValidUrlPrefixes() {
  std::lock_guard<std::mutex> lock(lock_);
  return valid_url_prefixes->entries();
}

std::vector<std::string> OrvelConfiguration::GetOwnValidUrlPrefixes() {
  std::lock_guard<std::mutex> lock(lock_);
  return valid_url_prefixes->own_entries();
}

std::vector<std::string> OrvelConfiguration::GetOuIds() {
  std::lock_guard<std::mutex> lock(lock_);
  return ou_ids;
}
