// Script extensions on V8's own extension mechanism: the code runs in every new context, and its
// "native function" declarations resolve to functions that call the registered handler.
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/v8_internal.h"

namespace cef_sim::v8_internal {
namespace {

struct ExtensionRecord;

// One native function of an extension; V8 keeps a pointer to it for the isolate's lifetime.
struct NativeBinding {
  // Points into a record that is never destroyed, so V8's pointer to this binding stays usable.
  ExtensionRecord* extension;
  std::string name;
};

struct ExtensionRecord {
  std::string name;
  std::string code;
  // Whether a handler is attached; false after UnbindExtensions, which lets the same name and code
  // be registered again.
  bool bound = false;
  CefRefPtr<CefV8Handler> handler;
  // One binding per native name, created on V8's first request and reused; owning them here keeps
  // their addresses fixed for V8's External values.
  std::map<std::string, std::unique_ptr<NativeBinding>> natives;
};

// Records live as long as the process: V8 keeps the extensions registered until it is disposed.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<ExtensionRecord>> extensions;
  // V8 resolves a native name once per isolate, for whichever extension declares it first, so
  // each name may belong to one extension only.
  std::map<std::string, std::string> native_owners;
};

// The names of the code's "native function NAME" declarations.
std::set<std::string> DeclaredNatives(const std::string& code) {
  auto skip_blanks = [&code](size_t pos) {
    while (pos < code.size() && std::isspace(static_cast<unsigned char>(code[pos]))) ++pos;
    return pos;
  };
  auto is_name_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
  };
  std::set<std::string> names;
  for (size_t pos = code.find("native"); pos != std::string::npos;
       pos = code.find("native", pos + 1)) {
    size_t next = skip_blanks(pos + 6);
    if (next == pos + 6 || code.compare(next, 8, "function") != 0) continue;
    size_t start = skip_blanks(next + 8);
    if (start == next + 8) continue;
    size_t end = start;
    while (end < code.size() && is_name_char(code[end])) ++end;
    if (end > start) names.insert(code.substr(start, end - start));
  }
  return names;
}

// Heap-allocated and never deleted, so it outlives static destruction along with V8's registered
// extensions.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// Read under the lock because UnbindExtensions may clear it; the returned reference keeps the
// handler alive for the whole call.
CefRefPtr<CefV8Handler> HandlerOf(ExtensionRecord* extension) {
  std::lock_guard<std::mutex> lock(TheRegistry().mutex);
  return extension->handler;
}

NativeBinding* BindingOf(ExtensionRecord* extension, const std::string& name) {
  std::lock_guard<std::mutex> lock(TheRegistry().mutex);
  auto& binding = extension->natives[name];
  if (!binding) binding.reset(new NativeBinding{extension, name});
  return binding.get();
}

// With no handler bound, or when Execute returns false, the call yields undefined; a nonempty
// exception text is thrown as an Error. The owner is null when the current context was not made by
// CreateV8Context.
void CallNative(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* binding = static_cast<NativeBinding*>(info.Data().As<v8::External>()->Value());
  CefRefPtr<CefV8Handler> handler = HandlerOf(binding->extension);
  if (!handler) return;  // undefined

  CefRefPtr<ContextImpl> owner = ContextImpl::FromV8(isolate->GetCurrentContext());
  CefV8ValueList arguments;
  arguments.reserve(info.Length());
  for (int i = 0; i < info.Length(); ++i) arguments.push_back(WrapValue(isolate, owner, info[i]));
  CefRefPtr<CefV8Value> object = WrapValue(isolate, owner, info.This());
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  if (!handler->Execute(binding->name, object, arguments, retval, exception)) return;
  if (!exception.empty()) {
    isolate->ThrowException(v8::Exception::Error(ToV8String(isolate, exception.ToString())));
    return;
  }
  // A null or invalid retval unwraps to empty, which leaves the result undefined.
  v8::Local<v8::Value> result = UnwrapValue(isolate, retval);
  if (!result.IsEmpty()) info.GetReturnValue().Set(result);
}

class SimExtension : public v8::Extension {
 public:
  // The record's texts outlive the extension, as V8 requires.
  explicit SimExtension(ExtensionRecord* record)
      : v8::Extension(record->name.c_str(), record->code.c_str(), 0, nullptr,
                      static_cast<int>(record->code.size())),
        record_(record) {
    // Auto-enabled, so V8 runs the code in every context created after registration without it
    // being requested.
    set_auto_enable(true);
  }

  v8::Local<v8::FunctionTemplate> GetNativeFunctionTemplate(v8::Isolate* isolate,
                                                            v8::Local<v8::String> name) override {
    NativeBinding* binding = BindingOf(record_, ToUtf8(isolate, name));
    return v8::FunctionTemplate::New(isolate, CallNative, v8::External::New(isolate, binding));
  }

 private:
  ExtensionRecord* record_;
};

}  // namespace

void UnbindExtensions() {
  // Declared before the lock, so it is destroyed after the lock is released and handler
  // destructors run unlocked.
  std::map<std::string, CefRefPtr<CefV8Handler>> released;  // let go outside the lock
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (auto& [name, extension] : registry.extensions) {
    released[name] = extension->handler;
    extension->handler = nullptr;
    extension->bound = false;
  }
}

}  // namespace cef_sim::v8_internal

using namespace cef_sim::v8_internal;

// An empty name or a shut-down engine fails; GetIsolate also starts the engine and checks the
// thread. A known name only rebinds a handler when it is unbound and the code is identical, with
// no new V8 registration.
bool CefRegisterExtension(const CefString& extension_name, const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler) {
  const std::string name = extension_name.ToString();
  if (name.empty()) {
    LOG(ERROR) << "a script extension needs a name";
    return false;
  }
  if (!GetIsolate()) {
    LOG(ERROR) << "script engine is shut down; extension " << name << " not registered";
    return false;
  }
  Registry& registry = TheRegistry();
  std::unique_lock<std::mutex> lock(registry.mutex);
  auto it = registry.extensions.find(name);
  if (it != registry.extensions.end()) {
    ExtensionRecord& extension = *it->second;
    if (extension.bound || extension.code != javascript_code.ToString()) {
      LOG(ERROR) << "script extension " << name << " is already registered";
      return false;
    }
    extension.handler = handler;
    extension.bound = true;
    return true;
  }
  const std::set<std::string> natives = DeclaredNatives(javascript_code.ToString());
  // Every native is checked before any owner is recorded, so a conflict leaves the registry
  // unchanged.
  for (const std::string& native : natives) {
    auto owner = registry.native_owners.find(native);
    if (owner != registry.native_owners.end()) {
      LOG(ERROR) << "script extension " << name << " declares native function " << native
                 << ", which belongs to extension " << owner->second;
      return false;
    }
  }
  for (const std::string& native : natives) registry.native_owners[native] = name;
  auto record = std::make_unique<ExtensionRecord>();
  record->name = name;
  record->code = javascript_code.ToString();
  record->handler = handler;
  record->bound = true;
  ExtensionRecord* extension = record.get();
  registry.extensions[name] = std::move(record);
  // The record pointer stays valid after unlocking because records are never removed.
  lock.unlock();
  v8::RegisterExtension(std::make_unique<SimExtension>(extension));
  return true;
}
