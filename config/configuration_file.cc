// The configuration file and configuration texts: start-up loading, applying texts from the file
// and from the page, and rewriting the file on the page's update.
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <boost/interprocess/sync/file_lock.hpp>
#include <json/writer.h>

#include "config/atomic_file_write.h"
#include "config/config_file_paths.h"
#include "config/instance_lock.h"
#include "config/json_text_parse.h"
#include "config/log_redaction.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/host_path.h"
#include "platform/win/windows.h"
#include "common/text_util.h"

namespace {

// Keys registered to OnConfigKeyChanged in Init; FireCallbacks replays only those that also have a
// permission entry.
constexpr const char* kCallbackKeys[] = {
    "allowalttab", "hidetaskbar", "singlewindow", "showwindowmaximized", "allowdiskfilelogging",
    "fenwar_url",  "fenwarurl",   "contentcache", "startupurl",          "mutevolume",
    "unmutevolume", "testexit"};

// Used when parsing succeeded but left no error text, that is, when the root is valid JSON but not
// an object.
constexpr char kNotAnObject[] = "The configuration is not a JSON object";

// Strings, booleans and numbers; null, arrays and objects are not scalars.
bool IsScalar(const Json::Value& value) {
  return value.isString() || value.isBool() || value.isNumeric();
}

}  // namespace

// load_attempted is set before loading, so a failed load is not retried by later calls. Those
// calls only replace the delegate, register the callbacks again and take the lock again. Returns
// -1 on a load failure, with no callbacks registered and no lock taken; otherwise it returns
// TakeInstanceLock's result.
int OrvelConfiguration::Init(LockdownDelegate* new_delegate) {
  bool first_call;
  {
    std::lock_guard<std::mutex> lock(lock_);
    first_call = !load_attempted;
    load_attempted = true;
  }
  if (first_call) {
    try {
      Load();
    } catch (const std::exception& e) {
      LOG(ERROR) << "Failed to load ORVEL Configuration - Error: " << e.what();
      return -1;
    }
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    delegate = new_delegate;
    for (const char* key : kCallbackKeys) callbacks[key] = &OnConfigKeyChanged;
  }
  return TakeInstanceLock();
}

// The holder is moved out so that the file work runs without lock_ held. It is put back even when
// locking fails, so a handle that was opened stays owned.
int OrvelConfiguration::TakeInstanceLock() {
  std::unique_ptr<boost::interprocess::file_lock> holder;
  {
    std::lock_guard<std::mutex> lock(lock_);
    holder = std::move(instance_lock);
  }
  const bool locked = TryLockInstance(holder);
  {
    std::lock_guard<std::mutex> lock(lock_);
    instance_lock = std::move(holder);
  }
  if (locked) {
    LOG(INFO) << "***************Successfully obtained lock file";
    return 0;
  }
  LOG(ERROR) << "**************** Unable to obtain lockfile (" << GetLockFilePath()
             << "), exiting browser";
  return -1;
}

void OrvelConfiguration::Load() {
  // A file that cannot be opened yields an empty text, which Apply rejects with an exception.
  std::ifstream file(win_host::ToHostPath(GetConfigurationFilePath(true)));
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Apply(text);
}

void OrvelConfiguration::Apply(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Stored before parsing, so raw_text holds even a text that is then rejected.
    raw_text = text;
  }
  Json::Value root;
  std::string errors;
  const bool parsed = ParseJsonText(text, &root, &errors);
  LOG(ERROR) << "Applying configuration: "
             << (parsed ? RedactJsonDocument(root) : RedactConfigText(text));
  if (!parsed || !root.isObject()) {
    if (errors.empty()) errors = kNotAnObject;
    LOG(ERROR) << "Error reading config file: " << GetConfigurationFilePath(true) << " : ["
               << text.size() << "] bytes. Errors: " << errors;
    throw std::runtime_error("Could not read JSON configuration: " + errors);
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Top-level members replace those of the same name in document; members absent from this text
    // stay.
    for (const std::string& name : root.getMemberNames()) document[name] = root[name];
  }
  try {
    // The text is parsed again here, this time with whitelist_only true, the mark of the installed
    // file.
    SetFromJson(text, true);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Could not parse JSON configuration: ") + e.what());
  }
}

void OrvelConfiguration::SetFromJson(const std::string& text, bool whitelist_only) {
  Json::Value root;
  std::string errors;
  if (!ParseJsonText(text, &root, &errors) || !root.isObject()) {
    if (errors.empty()) errors = kNotAnObject;
    // Only the size: a text that does not parse may be anything the page sent.
    LOG(ERROR) << "Couldn't read config: [" << text.size() << " bytes] Reason: " << errors;
    throw std::runtime_error("Failed to read config file");
  }
  LOG(ERROR) << "Parsing (WL:[" << (whitelist_only ? "true" : "false")
             << "]) config: [" << RedactJsonDocument(root) << "]";

  // Scalars first, lists after them, so that a list sees the values of the same text
  // ("ValidURLPrefix" takes "updateUrl" from it).
  const std::vector<std::string> names = root.getMemberNames();
  for (const std::string& name : names) {
    const Json::Value& value = root[name];
    // "ouIds" is an array but is stored directly rather than as a list, so it goes in the first
    // pass with the scalars.
    if (!value.isArray() || name == "ouIds") SetMember(name, value, whitelist_only);
  }
  for (const std::string& name : names) {
    const Json::Value& value = root[name];
    if (value.isArray() && name != "ouIds") SetMember(name, value, whitelist_only);
  }

  std::ostringstream thread_id;
  thread_id << std::hex << GetCurrentThreadId();
  LOG(ERROR) << "Read ORVEL configuration, pid=" << GetCurrentProcessId()
             << ", thread=" << thread_id.str();
}

// Credentials are accepted only from the installed file and only as a scalar; page texts are
// logged and dropped.
void OrvelConfiguration::SetInstalledFileOnlyKey(const std::string& name, const Json::Value& value,
                                                 bool whitelist_only) {
  if (!whitelist_only) {
    LOG(WARNING) << "Ignored " << name << " from a page text: "
                 << RedactConfigValue(name, JsonValueToString(value));
    return;
  }
  if (!IsScalar(value)) {
    LOG(ERROR) << "Unable to set config variable [" << name << "]: not a text";
    return;
  }
  LOG(ERROR) << "Setting config variable from the installed file: " << name;
  SetConfig(name, JsonValueToString(value));
}

void OrvelConfiguration::SetMember(const std::string& name, const Json::Value& value,
                                   bool whitelist_only) {
  // Ignored keys are dropped before anything else, credentials included. The whitelist check below
  // applies only to the installed file's top-level keys; nested "config" members are always
  // checked.
  if (IsIgnoredKey(name)) return;
  // whitelist_only marks the installed file's text (Apply); page texts come without it.
  if (name == kAuthorizedHeaderCredentialsKey) {
    SetInstalledFileOnlyKey(name, value, whitelist_only);
    return;
  }
  if (whitelist_only && !IsWhitelistedKey(name)) {
    LOG(ERROR) << "Skipped non-whitelist key: " << name;
    return;
  }
  LOG(ERROR) << "Setting config variable: " << name;
  if (IsScalar(value)) {
    SetConfig(name, JsonValueToString(value));
  } else if (name == "ouIds" && value.isArray()) {
    std::vector<std::string> ids = JsonArrayToStrings(value);
    std::lock_guard<std::mutex> lock(lock_);
    // The whole id list is replaced, never merged.
    ou_ids = std::move(ids);
  } else if (value.isArray()) {
    SetList(name, JsonArrayToStrings(value));
  } else if (name == "config" && value.isObject()) {
    for (const std::string& member : value.getMemberNames()) {
      const Json::Value& member_value = value[member];
      if (member == kAuthorizedHeaderCredentialsKey) {
        SetInstalledFileOnlyKey(member, member_value, whitelist_only);
        continue;
      }
      const std::string qualified = "config." + member;
      const bool whitelisted = IsWhitelistedKey(qualified);
      if (whitelisted && IsScalar(member_value)) {
        LOG(ERROR) << "Setting nested config object variable: " << qualified;
        SetConfig(member, JsonValueToString(member_value));
      } else {
        LOG(ERROR) << "Unable to set config variable [" << member
                   << "] isString/Whitelist: " << (member_value.isString() ? 1 : 0) << "/"
                   << (whitelisted ? 1 : 0);
      }
    }
  } else {
    LOG(INFO) << "Unhandled config type for key: " << name;
  }
}

void OrvelConfiguration::SetList(const std::string& key, std::vector<std::string> values) {
  // The key is compared in lower case; lists under any other name are dropped without a log line.
  const std::string lower_key = client::ToLower(key);
  if (lower_key == "validurlprefix") {
    LOG(ERROR) << "Setting URL Prefix, length: " << values.size();
    SetValidUrlPrefixes(std::move(values));
  } else if (lower_key == "authorizedheaderprefix") {
    // Header prefixes are dropped while GetDelegate returns null.
    if (!GetDelegate()) return;
    LOG(ERROR) << "Setting Header Prefixes";
    SetAuthorizedHeaderPrefixes(std::move(values));
  }
}

// Rewrites the local application-data file from the page's text; it does not apply the values to
// the running configuration. Every failure is logged and returned from; nothing throws.
void OrvelConfiguration::UpdateConfig(const std::string& text) {
  const std::string path = GetConfigurationFilePath(false);
  Json::Value root;
  std::string errors;
  const bool parsed = ParseJsonText(text, &root, &errors);
  const std::string logged_text = parsed ? RedactJsonDocument(root) : RedactConfigText(text);
  LOG(ERROR) << "Updating config [" << path << "]: " << logged_text;
  if (!parsed) {
    LOG(ERROR) << "Could not parse JSON for `UpdateConfig` message: " << logged_text
               << ". Error: " << errors;
    return;
  }
  if (!root.isObject() || !root.isMember("config") || !root["config"].isObject()) {
    LOG(ERROR) << "Received updateConfig message without a valid `config` object: " << logged_text;
    return;
  }

  Json::Value updated(Json::objectValue);
  // The current value is only a default: a whitelisted top-level "toolkitUrl" in the page's text
  // overwrites it below.
  updated["toolkitUrl"] = GetString("toolkitUrl");
  updated["config"] = Json::Value(Json::objectValue);
  for (const std::string& name : root.getMemberNames()) {
    const Json::Value& value = root[name];
    if (name == "config") {
      for (const std::string& member : value.getMemberNames()) {
        const Json::Value& member_value = value[member];
        const std::string qualified = "config." + member;
        LOG(ERROR) << "Checking key: " << qualified;
        const bool whitelisted = IsWhitelistedKey(qualified);
        if (whitelisted && IsScalar(member_value)) {
          updated["config"][member] = member_value;
        } else {
          LOG(INFO) << "Skipping nested key [" << qualified
                    << "]. isString/whitelisted=" << (member_value.isString() ? 1 : 0) << "/"
                    << (whitelisted ? 1 : 0);
        }
      }
    } else if (!IsIgnoredKey(name) && IsWhitelistedKey(name)) {
      updated[name] = value;
    } else {
      LOG(INFO) << "Skipping key [" << name << "]; not whitelisted or ignored.";
    }
  }

  {
    // The page's text never names the credentials (they are not whitelisted); the installed
    // file's survive the rewrite.
    std::lock_guard<std::mutex> lock(lock_);
    if (document.isMember(kAuthorizedHeaderCredentialsKey))
      updated[kAuthorizedHeaderCredentialsKey] = document[kAuthorizedHeaderCredentialsKey];
    if (document.isMember("config") && document["config"].isObject() &&
        document["config"].isMember(kAuthorizedHeaderCredentialsKey))
      updated["config"][kAuthorizedHeaderCredentialsKey] =
          document["config"][kAuthorizedHeaderCredentialsKey];
  }

  // Two-space indentation with a trailing newline.
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "  ";
  const std::string serialized = Json::writeString(writer, updated);
  std::string error;
  // When the write fails, document and raw_text keep the old content.
  if (!WriteFileAtomically(win_host::ToHostPath(path), serialized + "\n", &error)) {
    LOG(ERROR) << "Unable to open config file for writing: " << path;
    LOG(ERROR) << "Config file not replaced: " << error;
    return;
  }
  {
    // Replaced only after the file was written, so memory matches what the next start-up reads.
    std::lock_guard<std::mutex> lock(lock_);
    document = std::move(updated);
    raw_text = serialized;
  }
  LOG(INFO) << "Config updated successfully: " << path;
}
