// The simulated engine's process model: CefExecuteProcess, CefInitialize and CefShutdown, the
// message loops, the preference stores and the renderer children.
#include <sys/syscall.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_load_handler.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_request_context_handler.h"
#include "platform/cef/cef_thread.h"
#include "platform/cef/cef_resource_bundle_handler.h"
#include "platform/cef/sim/browser_host.h"
#include "platform/cef/sim/command_line_sim.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/preferences.h"
#include "platform/cef/sim/renderer_process.h"
#include "platform/cef/sim/win32_message_pump.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/win/processenv.h"

namespace fs = boost::filesystem;

namespace {

// Process-wide engine state. Every field is read and written under `mutex`, and handlers are
// copied out before being called so no callback runs with the lock held.
struct EngineState {
  std::mutex mutex;
  bool initialized = false;
  // The engine starts once per process: a second CefInitialize fails, also after CefShutdown.
  bool ever_initialized = false;
  // The thread that called CefInitialize; CefQuitMessageLoop is accepted only from it.
  cef_platform_thread_id_t init_thread = 0;
  // Whether StartEngineThreads started threads that CefShutdown must drain and stop.
  bool owns_threads = false;
  bool virtual_clock = true;
  // A one-shot injected failure that the next CefInitialize consumes.
  std::optional<int> refusal;
  int exit_code = 0;
  CefSettings settings;
  CefRefPtr<CefApp> app;
  CefRefPtr<CefBrowserProcessHandler> handler;
  CefRefPtr<cef_sim::PreferenceStore> global_preferences;
  CefRefPtr<cef_sim::PreferenceStore> global_context;
  // At most one renderer host per browser identifier.
  std::map<int, std::unique_ptr<cef_sim::RendererHost>> renderers;
  // Default preferences, each with its store type. CefInitialize registers them in both stores
  // before the application's handler adds its own.
  std::vector<std::pair<cef_preferences_type_t, std::pair<std::string, CefRefPtr<CefValue>>>>
      engine_preferences;
  bool engine_preferences_set = false;
};

EngineState& E() {
  // Allocated on the heap and never deleted, so the state outlives static destruction and stays
  // usable from any thread at exit.
  static EngineState* state = new EngineState;
  return *state;
}

// Set by CefQuitMessageLoop and cleared by CefRunMessageLoop when it sees it, so an old quit does
// not end a later loop.
std::atomic<bool> g_quit{false};
std::atomic<void (*)()> g_shutdown_observer{nullptr};

// On Windows the main arguments carry only the instance: the engine reads the process's command
// line from the system, as the program itself does.
CefRefPtr<CefCommandLine> CommandLineOf(const CefMainArgs& args) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  // A non-empty argv is parsed directly; otherwise the process command line is taken from
  // GetCommandLineW.
  if (args.argc > 0 && args.argv) {
    command_line->InitFromArgv(args.argc, args.argv);
  } else {
    command_line->InitFromString(GetCommandLineW());
  }
  return command_line;
}

// Publishes the arguments as plain strings, so the command line the simulated engine sees matches
// what the application's hook left.
void PublishGlobalCommandLine(CefRefPtr<CefCommandLine> command_line) {
  std::vector<CefString> argv;
  command_line->GetArgv(argv);
  std::vector<std::string> tokens;
  for (const auto& a : argv) tokens.push_back(a.ToString());
  cef_sim::SetGlobalCommandLine(tokens);
}

// LOGSEVERITY_DEFAULT and INFO map to INFO. DISABLE maps one level above FATAL, so no message
// passes.
int ToLogLevel(cef_log_severity_t severity) {
  switch (severity) {
    case LOGSEVERITY_VERBOSE: return cef_logging::LOGGING_VERBOSE;
    case LOGSEVERITY_WARNING: return cef_logging::LOGGING_WARNING;
    case LOGSEVERITY_ERROR: return cef_logging::LOGGING_ERROR;
    case LOGSEVERITY_FATAL: return cef_logging::LOGGING_FATAL;
    case LOGSEVERITY_DISABLE: return cef_logging::LOGGING_FATAL + 1;
    default: return cef_logging::LOGGING_INFO;
  }
}

// The name handed to renderer children as their severity switch; the default severity gives an
// empty string.
const char* SeveritySwitchValue(cef_log_severity_t severity) {
  switch (severity) {
    case LOGSEVERITY_VERBOSE: return "verbose";
    case LOGSEVERITY_INFO: return "info";
    case LOGSEVERITY_WARNING: return "warning";
    case LOGSEVERITY_ERROR: return "error";
    case LOGSEVERITY_FATAL: return "fatal";
    case LOGSEVERITY_DISABLE: return "disable";
    default: return "";
  }
}

// A missing or unknown value leaves the minimum log level unchanged.
void ApplySeveritySwitch(CefRefPtr<CefCommandLine> command_line) {
  const std::string value = command_line->GetSwitchValue("log-severity").ToString();
  static const std::pair<const char*, cef_log_severity_t> kNames[] = {
      {"verbose", LOGSEVERITY_VERBOSE}, {"info", LOGSEVERITY_INFO},
      {"warning", LOGSEVERITY_WARNING}, {"error", LOGSEVERITY_ERROR},
      {"fatal", LOGSEVERITY_FATAL},     {"disable", LOGSEVERITY_DISABLE}};
  for (const auto& [name, severity] : kNames) {
    if (value == name) cef_logging::SetMinLogLevel(ToLogLevel(severity));
  }
}

// The flag makes this run once until ResetEnginePreferences. Five request-context preferences
// default to true and come before any added by tests.
void DefaultEnginePreferences(EngineState& e) {
  if (e.engine_preferences_set) return;
  e.engine_preferences_set = true;
  for (const char* name : {"autofill.enabled", "autofill.profile_enabled",
                           "autofill.credit_card_enabled", "credentials_enable_service",
                           "payments.can_make_payment_enabled"}) {
    CefRefPtr<CefValue> on = CefValue::Create();
    on->SetBool(true);
    e.engine_preferences.push_back({CEF_PREFERENCES_TYPE_REQUEST_CONTEXT, {name, on}});
  }
}

// The external pump's scheduling callback, for the UI thread's work (engine_threads.h says when).
void ScheduleWork(CefThreadId thread_id, int64_t delay_ms, void*) {
  // Only UI-thread work is announced to the application's pump; wakes for other threads are
  // ignored.
  if (thread_id != TID_UI) return;
  CefRefPtr<CefBrowserProcessHandler> handler;
  {
    std::lock_guard<std::mutex> lock(E().mutex);
    handler = E().handler;
  }
  if (handler) handler->OnScheduleMessagePumpWork(delay_ms);
}

std::string ExecutablePath() {
  boost::system::error_code ec;
  // Resolves this executable through Linux's /proc link; a failure gives an empty path.
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

}  // namespace

// Default bodies of optional hooks: no request-context handler, load handler or resource-bundle
// handler, and nothing done when a context is initialized.
CefRefPtr<CefRequestContextHandler> CefBrowserProcessHandler::GetDefaultRequestContextHandler() {
  return nullptr;
}
CefRefPtr<CefLoadHandler> CefRenderProcessHandler::GetLoadHandler() { return nullptr; }
CefRefPtr<CefResourceBundleHandler> CefApp::GetResourceBundleHandler() { return nullptr; }
void CefRequestContextHandler::OnRequestContextInitialized(CefRefPtr<CefRequestContext>) {}

int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void*) {
  CefRefPtr<CefCommandLine> command_line = CommandLineOf(args);
  const std::string type = command_line->GetSwitchValue("type").ToString();
  // No type switch means the browser process: -1 tells the caller to go on to CefInitialize. A
  // type switch with no value ends the process with exit code 1.
  if (type.empty() && !command_line->HasSwitch("type")) {
    PublishGlobalCommandLine(command_line);
    return -1;
  }
  if (type.empty()) {
    LOG(ERROR) << "Bad process type: the \"type\" switch has no value";
    return 1;
  }
  // The application edits the command line before it is published, so its changes are what the
  // process sees.
  if (application) application->OnBeforeCommandLineProcessing(type, command_line);
  PublishGlobalCommandLine(command_line);
  ApplySeveritySwitch(command_line);
  // Only renderer children do work; any other sub-process type exits at once with 0.
  if (type == "renderer") return cef_sim::RunRendererProcess(application, command_line);
  LOG(INFO) << "Sub-process of type \"" << type << "\" has nothing to do here";
  return 0;
}

bool CefInitialize(const CefMainArgs& args, const CefSettings& settings,
                   CefRefPtr<CefApp> application, void*) {
  EngineState& e = E();
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    // `ever_initialized` keeps later calls failing after CefShutdown as well.
    if (e.initialized || e.ever_initialized) {
      LOG(ERROR) << "CefInitialize called twice";
      return false;
    }
    // An injected refusal is used once: its code becomes CefGetExitCode's answer, and the next
    // call is not refused by it.
    if (e.refusal) {
      e.exit_code = *e.refusal;
      e.refusal.reset();
      LOG(ERROR) << "CefInitialize refused; exit code " << e.exit_code;
      return false;
    }
    // Clears the exit code left by an earlier refusal.
    e.exit_code = 0;
  }

  // With command-line arguments disabled, the engine starts from an empty command line instead of
  // the process's own.
  CefRefPtr<CefCommandLine> command_line = settings.command_line_args_disabled
                                               ? CefCommandLine::CreateCommandLine()
                                               : CommandLineOf(args);
  if (application) application->OnBeforeCommandLineProcessing("", command_line);
  PublishGlobalCommandLine(command_line);
  cef_logging::SetMinLogLevel(ToLogLevel(settings.log_severity));

  cef_sim::EngineThreadsOptions options;
  options.dedicated_ui_thread = settings.multi_threaded_message_loop != 0;
  CefRefPtr<CefBrowserProcessHandler> handler =
      application ? application->GetBrowserProcessHandler() : nullptr;
  // Both stores are built and filled before the engine threads start. Engine defaults of type
  // GLOBAL go to the global preferences, and every other type goes to the global context.
  CefRefPtr<cef_sim::PreferenceStore> global_preferences(new cef_sim::PreferenceStore(false, ""));
  CefRefPtr<cef_sim::PreferenceStore> global_context(
      new cef_sim::PreferenceStore(true, settings.cache_path.ToString()));
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    options.virtual_clock = e.virtual_clock;
    DefaultEnginePreferences(e);
    for (const auto& [type, pref] : e.engine_preferences) {
      (type == CEF_PREFERENCES_TYPE_GLOBAL ? global_preferences : global_context)
          ->AddPreference(pref.first, pref.second);
    }
  }
  if (handler) {
    handler->OnRegisterCustomPreferences(CEF_PREFERENCES_TYPE_GLOBAL, global_preferences.get());
    handler->OnRegisterCustomPreferences(CEF_PREFERENCES_TYPE_REQUEST_CONTEXT,
                                         global_context.get());
  }
  // The return value tells whether this call started the engine threads; CefShutdown uses it.
  const bool owns_threads = cef_sim::StartEngineThreads(options);
  // Clears a quit that may be left from an earlier loop.
  g_quit = false;
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    e.initialized = true;
    e.ever_initialized = true;
    e.init_thread = cef_get_current_platform_thread_id();
    e.owns_threads = owns_threads;
    e.settings = settings;
    e.app = application;
    e.handler = handler;
    e.global_preferences = global_preferences;
    e.global_context = global_context;
  }
  // The wake hook is installed only when the application pumps the UI thread itself, on its own
  // thread.
  if (settings.external_message_pump && !settings.multi_threaded_message_loop) {
    cef_sim::SetQueueWakeHook(&ScheduleWork, nullptr);
  }
  if (handler) {
    // The engine's context is ready before CefInitialize returns: on the calling thread with the
    // standard and external-pump loops, on the engine's own UI thread otherwise.
    if (settings.multi_threaded_message_loop) {
      CefPostTask(TID_UI,
                  base::BindOnce(&CefBrowserProcessHandler::OnContextInitialized, handler));
    } else {
      handler->OnContextInitialized();
    }
  }
  return true;
}

int CefGetExitCode() {
  std::lock_guard<std::mutex> lock(E().mutex);
  return E().exit_code;
}

void CefShutdown() {
  // The observer runs first, even when the engine was never initialized.
  if (auto observer = g_shutdown_observer.load()) observer();
  EngineState& e = E();
  // Renderer hosts are moved out under the lock, so their children end without the mutex held.
  std::map<int, std::unique_ptr<cef_sim::RendererHost>> renderers;
  bool owns_threads;
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.initialized) {
      LOG(ERROR) << "CefShutdown without CefInitialize";
      return;
    }
    renderers.swap(e.renderers);
    owns_threads = e.owns_threads;
  }
  // Work already queued for the UI and IO threads still runs before the engine goes.
  if (owns_threads) cef_sim::RunUntilIdle(std::chrono::seconds(5));
  renderers.clear();  // each ends its child
  // Called after the renderers end and before the threads stop.
  cef_sim::ForgetHostedBrowsers();
  cef_sim::SetQueueWakeHook(nullptr, nullptr);
  if (owns_threads) cef_sim::StopEngineThreads();
  CefRefPtr<CefApp> app;
  CefRefPtr<CefBrowserProcessHandler> handler;
  // References are moved into locals, so their final releases happen after the mutex is released,
  // when this function returns. A destructor that calls back into the engine then cannot deadlock
  // on it.
  CefRefPtr<cef_sim::PreferenceStore> p1, p2;
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    e.initialized = false;
    app = std::move(e.app);
    handler = std::move(e.handler);
    p1 = std::move(e.global_preferences);
    p2 = std::move(e.global_context);
    e.app = nullptr;
    e.handler = nullptr;
    e.global_preferences = nullptr;
    e.global_context = nullptr;
  }
}

void CefRunMessageLoop() {
  {
    std::lock_guard<std::mutex> lock(E().mutex);
    if (!E().initialized || E().settings.multi_threaded_message_loop) {
      LOG(ERROR) << "CefRunMessageLoop needs the engine's standard message loop";
      return;
    }
  }
  // Runs only on the UI thread, and only with the standard loop checked just above.
  if (!CefCurrentlyOn(TID_UI)) {
    LOG(ERROR) << "CefRunMessageLoop must run on the UI thread";
    return;
  }
  // One Win32 message, one task, in turn.
  cef_sim::ScopedWin32MessageWake wake;
  cef_sim::ScopedModalLoopTasks modal_loops;
  // Each turn dispatches one Win32 message and runs one task, checking for a quit after each step.
  // It waits at most 50 ms, and only when neither a message nor a task was found. The exchange
  // clears the flag as it is read.
  while (!g_quit.exchange(false)) {
    const bool dispatched = cef_sim::DispatchNextWin32Message();
    if (g_quit.exchange(false)) break;
    if (cef_sim::RunPendingTasksOnCurrentThread(1) > 0 || dispatched) continue;
    if (g_quit.exchange(false)) break;
    cef_sim::WaitForTaskOnCurrentThread(std::chrono::milliseconds(50));
  }
}

void CefQuitMessageLoop() {
  {
    std::lock_guard<std::mutex> lock(E().mutex);
    if (!E().initialized || E().init_thread != cef_get_current_platform_thread_id()) {
      LOG(ERROR) << "CefQuitMessageLoop must be called on the thread that initialised the engine";
      return;
    }
  }
  // The UI queue is woken so a loop waiting in WaitForTaskOnCurrentThread sees the quit within
  // that wait.
  g_quit = true;
  cef_sim::WakeThreadQueue(TID_UI);
}

void CefDoMessageLoopWork() {
  if (!CefCurrentlyOn(TID_UI)) {
    LOG(ERROR) << "CefDoMessageLoopWork must run on the UI thread";
    return;
  }
  // One slice of the engine's own work, as its pump runs one for an external pump: the UI
  // thread's tasks until none is immediately runnable or about 10 ms have passed. The thread's
  // Win32 messages are the application's loop's to take. Its end announces the next work.
  constexpr std::chrono::milliseconds kMaxTimeSlice{10};
  cef_sim::RunUiWorkSlice(kMaxTimeSlice);
}

void CefSetOSModalLoop(bool) {}

namespace {
// Every CefSetNestableTasksAllowed argument, in call order, kept for tests to read and clear.
std::mutex g_nestable_mutex;
std::vector<bool> g_nestable_calls;
}  // namespace

void CefSetNestableTasksAllowed(bool allowed) {
  CEF_REQUIRE_UI_THREAD();
  cef_sim::SetNestableTasksAllowed(allowed);
  std::lock_guard<std::mutex> lock(g_nestable_mutex);
  g_nestable_calls.push_back(allowed);
}

namespace cef_sim {
std::vector<bool> NestableTasksAllowedCalls() {
  std::lock_guard<std::mutex> lock(g_nestable_mutex);
  return g_nestable_calls;
}
void ClearNestableTasksAllowedCalls() {
  std::lock_guard<std::mutex> lock(g_nestable_mutex);
  g_nestable_calls.clear();
}
}  // namespace cef_sim

bool CefCreateNewTempDirectory(const CefString& prefix, CefString& new_temp_path) {
  boost::system::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return false;
  // Tries up to 16 random names. A name that already exists (create_directory returns false with
  // no error) is retried, and any error stops the attempts.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // unique_path replaces each % with a random hex digit, so the name is the prefix plus 12
    // random characters.
    fs::path candidate = base / (prefix.ToString() + fs::unique_path("%%%%%%%%%%%%", ec).string());
    if (ec) return false;
    if (fs::create_directory(candidate, ec)) {
      new_temp_path = candidate.string();
      return true;
    }
    if (ec) break;
  }
  LOG(ERROR) << "CefCreateNewTempDirectory: cannot create a folder in " << base.string();
  return false;
}

cef_platform_thread_id_t cef_get_current_platform_thread_id() {
  // Returns the Linux kernel thread ID of the calling thread.
  return static_cast<cef_platform_thread_id_t>(syscall(SYS_gettid));
}

CefRefPtr<CefPreferenceManager> CefPreferenceManager::GetGlobalPreferenceManager() {
  std::lock_guard<std::mutex> lock(E().mutex);
  // Null before CefInitialize and after CefShutdown.
  return E().global_preferences.get();
}

CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() {
  std::lock_guard<std::mutex> lock(E().mutex);
  return E().global_context.get();
}

CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    const CefRequestContextSettings& settings, CefRefPtr<CefRequestContextHandler> handler) {
  CefRefPtr<cef_sim::PreferenceStore> global;
  {
    std::lock_guard<std::mutex> lock(E().mutex);
    global = E().global_context;
  }
  // Without an initialized engine there is no global context to share, so no context is created.
  if (!global) return nullptr;
  CefRefPtr<CefRequestContext> context(
      new cef_sim::PreferenceStore(settings.cache_path.ToString(), global.get()));
  if (handler) {
    // The handler is told on the UI thread as a posted task, never before CreateContext returns.
    CefPostTask(TID_UI, base::BindOnce(&CefRequestContextHandler::OnRequestContextInitialized,
                                       handler, context));
  }
  return context;
}

CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    CefRefPtr<CefRequestContext> other, CefRefPtr<CefRequestContextHandler> handler) {
  // `other` must be a context this engine created, because it is cast directly to PreferenceStore.
  if (!other || !cef_sim::EngineInitialized()) return nullptr;
  CefRefPtr<CefRequestContext> context(
      new cef_sim::PreferenceStore(static_cast<cef_sim::PreferenceStore*>(other.get())));
  if (handler) {
    CefPostTask(TID_UI, base::BindOnce(&CefRequestContextHandler::OnRequestContextInitialized,
                                       handler, context));
  }
  return context;
}

namespace cef_sim {

// Makes the next CefInitialize fail and report `exit_code`.
void InjectInitializeRefusal(int exit_code) {
  std::lock_guard<std::mutex> lock(E().mutex);
  E().refusal = exit_code;
}

// Takes effect at the next CefInitialize, which copies it into the thread options.
void SetUseVirtualClock(bool virtual_clock) {
  std::lock_guard<std::mutex> lock(E().mutex);
  E().virtual_clock = virtual_clock;
}

void SetShutdownObserver(void (*observer)()) { g_shutdown_observer.store(observer); }

bool EngineInitialized() {
  std::lock_guard<std::mutex> lock(E().mutex);
  return E().initialized;
}

CefSettings InitializedSettings() {
  std::lock_guard<std::mutex> lock(E().mutex);
  return E().settings;
}

// Defaults are filled in first, so they stay ahead of this one. The preference reaches the stores
// at the next CefInitialize.
void AddEnginePreference(cef_preferences_type_t type, const std::string& name,
                         CefRefPtr<CefValue> default_value) {
  std::lock_guard<std::mutex> lock(E().mutex);
  DefaultEnginePreferences(E());
  E().engine_preferences.push_back({type, {name, default_value}});
}

// Clearing the flag lets the next use fill in the five defaults again.
void ResetEnginePreferences() {
  std::lock_guard<std::mutex> lock(E().mutex);
  E().engine_preferences.clear();
  E().engine_preferences_set = false;
}

// Settings are read under the lock, the child is launched without it, and the host is stored
// afterwards. False when the engine is not ready, the browser already has a renderer, or the
// launch fails.
bool StartRenderer(CefRefPtr<SimBrowser> browser, CefRefPtr<CefDictionaryValue> extra_info) {
  EngineState& e = E();
  std::string executable;
  CefRefPtr<CefBrowserProcessHandler> handler;
  std::string severity;
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.initialized || !browser) {
      LOG(ERROR) << "StartRenderer needs an initialized engine and a browser";
      return false;
    }
    if (e.renderers.count(browser->GetIdentifier())) return false;
    executable = e.settings.browser_subprocess_path.ToString();
    handler = e.handler;
    severity = SeveritySwitchValue(e.settings.log_severity);
  }
  // With no subprocess path set, this same executable is started again as the renderer.
  if (executable.empty()) executable = ExecutablePath();
  auto host = RendererHost::Launch(browser, extra_info, executable, handler, severity);
  if (!host) return false;
  std::lock_guard<std::mutex> lock(e.mutex);
  e.renderers[browser->GetIdentifier()] = std::move(host);
  return true;
}

int StopRenderer(int browser_id) {
  std::unique_ptr<RendererHost> host;
  {
    std::lock_guard<std::mutex> lock(E().mutex);
    auto it = E().renderers.find(browser_id);
    if (it == E().renderers.end()) return -1;
    host = std::move(it->second);
    E().renderers.erase(it);
  }
  // The host is removed from the map under the lock but stopped outside it. Its result is
  // returned, or -1 when the browser had no renderer.
  return host->Stop();
}

// `action` runs with the engine mutex held. std::mutex is not recursive, so the action must not
// call anything that locks it.
bool WithRenderer(int browser_id, const std::function<void(RendererHost&)>& action) {
  std::lock_guard<std::mutex> lock(E().mutex);
  auto it = E().renderers.find(browser_id);
  if (it == E().renderers.end()) return false;
  action(*it->second);
  return true;
}

std::vector<int> RendererProcessIds() {
  std::lock_guard<std::mutex> lock(E().mutex);
  std::vector<int> pids;
  // Process IDs come out in browser-identifier order, the map's order.
  for (const auto& [id, host] : E().renderers) pids.push_back(host->pid());
  return pids;
}

}  // namespace cef_sim
