// The process's one isolate: start on first use, shutdown, and the list of live contexts.
#include <libplatform/libplatform.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/v8_internal.h"
#include "platform/cef/sim/v8_sim.h"

namespace cef_sim::v8_internal {
namespace {

enum class State { kNotStarted, kRunning, kDisposed };

struct Engine {
  std::mutex mutex;
  State state = State::kNotStarted;
  std::unique_ptr<v8::Platform> platform;
  std::unique_ptr<v8::ArrayBuffer::Allocator> allocator;
  v8::Isolate* isolate = nullptr;
  std::thread::id owner;
  std::vector<CefRefPtr<ContextImpl>> contexts;
};

// Never destroyed: values may be released during static destruction.
Engine& TheEngine() {
  static Engine* engine = new Engine;
  return *engine;
}

void Start(Engine& engine) {
  v8::V8::InitializeICU();
  engine.platform = v8::platform::NewDefaultPlatform();
  v8::V8::InitializePlatform(engine.platform.get());
  v8::V8::Initialize();
  engine.allocator.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
  v8::Isolate::CreateParams params;
  params.array_buffer_allocator = engine.allocator.get();
  engine.isolate = v8::Isolate::New(params);
  engine.isolate->Enter();
  engine.owner = std::this_thread::get_id();
  engine.state = State::kRunning;
}

}  // namespace

// libnode (built without RTTI) releases its shared_ptr control blocks through the copy of
// _Sp_counted_base's release code that the binary exports. A copy compiled with UBSan's vptr check
// fails on V8's objects, so this file, compiled without the check and linked before the other
// engine libraries, provides that copy (external, so that it is emitted).
void ReleaseSharedStateUnchecked(std::shared_ptr<void>& state) { state.reset(); }

v8::Isolate* GetIsolate() {
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.mutex);
  if (engine.state == State::kDisposed) return nullptr;
  if (engine.state == State::kNotStarted) Start(engine);
  CHECK(engine.owner == std::this_thread::get_id()) << "script layer used off its thread";
  return engine.isolate;
}

bool IsAlive() {
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.mutex);
  return engine.state == State::kRunning;
}

v8::Local<v8::String> ToV8String(v8::Isolate* isolate, const std::string& text) {
  v8::Local<v8::String> result;
  if (text.size() > static_cast<size_t>(v8::String::kMaxLength) ||
      !v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal,
                               static_cast<int>(text.size()))
           .ToLocal(&result)) {
    LOG(ERROR) << "text of " << text.size() << " bytes is too long for a script string";
    return v8::String::Empty(isolate);
  }
  return result;
}

std::string ToUtf8(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (value.IsEmpty()) return std::string();
  v8::TryCatch try_catch(isolate);
  v8::String::Utf8Value utf8(isolate, value);
  if (*utf8 == nullptr) return std::string();
  return std::string(*utf8, utf8.length());
}

void TrackContext(CefRefPtr<ContextImpl> context) {
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.mutex);
  engine.contexts.push_back(context);
}

void UntrackContext(ContextImpl* context) {
  CefRefPtr<ContextImpl> keep;  // released after the lock
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.mutex);
  auto it = std::find_if(engine.contexts.begin(), engine.contexts.end(),
                         [context](const CefRefPtr<ContextImpl>& c) { return c.get() == context; });
  if (it == engine.contexts.end()) return;
  keep = *it;
  engine.contexts.erase(it);
}

void ReleaseAllContexts() {
  std::vector<CefRefPtr<ContextImpl>> contexts;
  {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    contexts.swap(engine.contexts);
  }
  // Newest first, so that contexts entered in order are left in reverse.
  for (auto it = contexts.rbegin(); it != contexts.rend(); ++it) (*it)->Invalidate();
}

}  // namespace cef_sim::v8_internal

namespace cef_sim {

using namespace v8_internal;

void ResetV8ForTesting() {
  if (!IsAlive()) return;
  GetIsolate();  // thread check
  ReleaseAllContexts();
  UnbindExtensions();
}

void ShutdownV8() {
  if (!IsAlive()) return;
  ResetV8ForTesting();
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.mutex);
  engine.state = State::kDisposed;
  engine.isolate->Exit();
  engine.isolate->Dispose();
  engine.isolate = nullptr;
  v8::V8::Dispose();
  v8::V8::DisposePlatform();
  engine.platform.reset();
  engine.allocator.reset();
}

}  // namespace cef_sim
