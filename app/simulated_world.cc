#include "app/simulated_world.h"

#include <boost/locale/encoding_utf.hpp>

#include <json/json.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/sim/browser_sim.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "platform/win/winerror.h"

namespace bootstrap {

namespace {

constexpr wchar_t kMainWindowClass[] = L"ORVELCORVANE";
constexpr wchar_t kInstallFolder[] = L"C:\\Program Files\\Orvel";

std::mutex g_report_mutex;
std::string g_shutdown_facts;  // written by the engine's shut-down observer
std::string g_boxes;           // each message box as it was shown
std::string g_start_facts;     // the desktop once the start-up checks have run
std::thread g_closer;
std::atomic<bool> g_stop_closer{false};
std::chrono::steady_clock::time_point g_run_win_main_time;
std::optional<cef_sim::RendererPageReport> g_start_page;  // the first page a renderer ran
double g_start_page_ms = 0;  // from RunWinMain to that page's scripts having run
std::string g_site_address;  // where the bundled testing application is served, or empty
std::FILE* g_log_file = nullptr;

std::string Narrow(const std::wstring& text) { return boost::locale::conv::utf_to_utf<char>(text); }

std::string Escaped(const std::wstring& text) {
  std::string out;
  for (char c : Narrow(text)) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

bool HasArgument(const std::string& wanted) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string argument;
  while (std::getline(in, argument, '\0')) {
    if (argument == wanted) return true;
  }
  return false;
}

// The process's role: "browser", or the value of its "--type=" argument.
std::string Role() {
  const std::string prefix = "--type=";
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string argument, role = "browser";
  while (std::getline(in, argument, '\0')) {
    if (argument.rfind(prefix, 0) == 0) role = argument.substr(prefix.size());
  }
  return role;
}

// A readable line of the run's timeline (scripts/run), on the error stream; only the browser
// process tells it.
void Timeline(const std::string& line) {
  static const bool browser_process = Role() == "browser";
  if (Env("ORVEL_TIMELINE") && browser_process) std::fprintf(stderr, "[run] %s\n", line.c_str());
}

long PeakResidentKilobytes() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The engine's log lines go to ORVEL_LOG_FILE when it is set (every process of the run appends),
// and tell the timeline when the configuration has loaded.
void WatchLog() {
  if (const char* path = Env("ORVEL_LOG_FILE")) g_log_file = std::fopen(path, "a");
  cef_sim::SetLogSink([](const cef_sim::LogRecord& record) {
    const std::string line = cef_sim::FormatLogRecord(record);
    if (g_log_file) {
      std::fprintf(g_log_file, "%s\n", line.c_str());
      std::fflush(g_log_file);
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (record.message.rfind("Read ORVEL configuration", 0) == 0) Timeline("configuration loaded");
  });
}

// The bundled testing web application, served at the loader address (toolkitUrl) of the bundled
// configuration beside the executable.
void ServeBundledSite(const std::filesystem::path& here) {
  std::string folder = ORVEL_DEMO_SITE_DIR;
  if (const char* site = Env("ORVEL_SITE_DIR")) folder = site;
  std::ifstream in(here / "OrvelConfiguration.json");
  Json::Value root;
  Json::CharReaderBuilder reader;
  std::string errors;
  if (!in || !Json::parseFromStream(reader, in, &root, &errors) || !root.isObject()) return;
  std::string address = root.get("toolkitUrl", "").asString();
  if (address.empty()) return;
  if (address.back() != '/') address += '/';
  cef_sim::ServeSiteFolder(address, folder);
  g_site_address = address;
}

// The library's data resources, as its resource script lists them (compiled into the library on
// Windows).
void AddLibraryResources(HMODULE module) {
  const std::filesystem::path folder = ORVEL_RESOURCE_DIR;
  std::ifstream script(folder / "library_resources.txt");
  std::string line;
  while (std::getline(script, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const int id = std::atoi(line.substr(0, space).c_str());
    std::ifstream file(folder / line.substr(space + 1), std::ios::binary);
    if (id <= 0 || !file) {
      std::fprintf(stderr, "library resource missing: %s\n", line.c_str());
      continue;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    win_sim::AddResource(module, 256, static_cast<WORD>(id), bytes);
  }
}

void RecordStartPage(const cef_sim::RendererPageReport& report) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             g_run_win_main_time)
                        .count();
  std::lock_guard<std::mutex> lock(g_report_mutex);
  if (g_start_page) return;
  g_start_page = report;
  g_start_page_ms = ms;
}

std::optional<cef_sim::RendererPageReport> StartPage() {
  std::lock_guard<std::mutex> lock(g_report_mutex);
  return g_start_page;
}

void RecordShutdown() {
  const auto taskbar = win_sim::GetWindowInfo(win_sim::TaskBar());
  std::string facts = "taskbar-at-engine-shutdown\t";
  facts += taskbar && taskbar->visible ? "shown" : "hidden";
  facts += "\ngamebar-handlers-at-engine-shutdown\t" +
           std::to_string(win_sim::RegisteredTokens(win_sim::RuntimeEvent::kVisibilityChanged).size()) +
           "\nbrowsers-at-engine-shutdown\t" + std::to_string(cef_sim::OpenBrowserIds().size()) +
           "\nrenderers-at-engine-shutdown\t" +
           std::to_string(cef_sim::RendererProcessIds().size()) + "\nmain-window-at-engine-shutdown\t" +
           (win_sim::WindowsOfClass(kMainWindowClass).empty() ? "gone" : "open") + "\n";
  Timeline(std::string("engine shutting down; task bar ") +
           (taskbar && taskbar->visible ? "shown" : "still hidden"));
  std::lock_guard<std::mutex> lock(g_report_mutex);
  g_shutdown_facts += facts;
}

// The owner is read while the box is up: it may be gone by the end of the run.
int RecordMessageBox(const win_sim::MessageBoxRecord& box) {
  std::string owner = "none";
  if (box.owner) {
    const auto info = win_sim::GetWindowInfo(box.owner);
    owner = info ? Narrow(info->class_name) : "destroyed";
  }
  Timeline("message box \"" + Narrow(box.caption) + "\" (owner " + owner + "): " + Escaped(box.text));
  std::lock_guard<std::mutex> lock(g_report_mutex);
  g_boxes += "box\t" + owner + "\t" + Escaped(box.caption) + "\t" + Escaped(box.text) + "\t" +
             std::to_string(box.type) + "\n";
  return 0;  // the box's first button
}

void RecordStart(HWND main_window) {
  std::string facts = "started";
  if (const auto info = win_sim::GetWindowInfo(main_window)) {
    facts += std::string("\tmain-window\t") + (info->topmost ? "topmost" : "not-topmost") + "\t" +
             std::to_string(info->rect.left) + "," + std::to_string(info->rect.top) + "," +
             std::to_string(info->rect.right) + "," + std::to_string(info->rect.bottom) + "\t" +
             (info->visible ? "visible" : "hidden");
  }
  const auto taskbar = win_sim::GetWindowInfo(win_sim::TaskBar());
  facts += "\tcovers\t" + std::to_string(win_sim::WindowsOfClass(L"OC_COVER_WIN").size());
  facts += std::string("\ttaskbar\t") + (taskbar && taskbar->visible ? "shown" : "hidden");
  facts += "\thooks\t" + std::to_string(win_sim::Hooks().size()) + "\n";
  if (const auto info = win_sim::GetWindowInfo(main_window)) {
    Timeline(std::string("main window shown") + (info->topmost ? " top-most" : "") + " at (" +
             std::to_string(info->rect.left) + "," + std::to_string(info->rect.top) + ")-(" +
             std::to_string(info->rect.right) + "," + std::to_string(info->rect.bottom) + ")");
  }
  Timeline(std::to_string(win_sim::WindowsOfClass(L"OC_COVER_WIN").size()) +
           " cover window(s) for " + std::to_string(win_sim::Monitors().size() - 1) +
           " secondary monitor(s)");
  Timeline(std::string("task bar ") + (taskbar && taskbar->visible ? "shown" : "hidden"));
  Timeline(win_sim::Hooks().empty() ? "no keyboard hook" : "keyboard hook installed");
  std::lock_guard<std::mutex> lock(g_report_mutex);
  g_start_facts += facts;
}

// Types a few system keys as a student might and tells which got past the keyboard filter.
void TypeSystemKeys() {
  struct Typed {
    const char* name;
    std::vector<int> keys;
  };
  const Typed typed[] = {{"Alt+Tab", {VK_MENU, VK_TAB}},
                         {"Alt+Esc", {VK_MENU, VK_ESCAPE}},
                         {"Ctrl+Esc", {VK_CONTROL, VK_ESCAPE}},
                         {"Windows key", {VK_LWIN}},
                         {"Windows+Tab", {VK_LWIN, VK_TAB}},
                         {"A", {'A'}}};
  std::string facts;
  for (const Typed& entry : typed) {
    const std::vector<win_sim::KeyRecord> records = win_sim::TypeChord(entry.keys);
    // The chord's last key going down decides whether it reached the programs.
    const win_sim::KeyRecord& key = records[entry.keys.size() - 1];
    const bool through = !key.swallowed && !key.secure_attention;
    Timeline(std::string("typed ") + entry.name + ": " +
             (through ? "got through" : "swallowed by the keyboard filter"));
    facts += std::string("key\t") + entry.name + "\t" + (through ? "through" : "swallowed") + "\n";
  }
  std::lock_guard<std::mutex> lock(g_report_mutex);
  g_start_facts += facts;
}

void TellStartPage(const cef_sim::RendererPageReport& page) {
  Timeline("start page " + page.url + " loaded in renderer process " +
           std::to_string(page.renderer_pid) + "; " +
           (page.scripts_run > 0 && page.scripts_failed == 0
                ? "its script is running"
                : std::to_string(page.scripts_failed) + " of its " +
                      std::to_string(page.scripts_run) + " script(s) failed"));
}

// The text as one short line for the timeline.
std::string Short(std::string text, size_t limit = 60) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (text.size() > limit) text = text.substr(0, limit) + "... (" + std::to_string(text.size()) + " bytes)";
  return text;
}

// Tells the timeline every exchange of the page bridge on one browser, as the browser process
// sees it: messages from the page's renderer, messages to it, and page events run in the page.
class BridgeWatcher {
 public:
  explicit BridgeWatcher(int browser_id) : browser_id_(browser_id) {}

  void Report() {
    CefRefPtr<CefBrowser> found = CefBrowserHost::GetBrowserByIdentifier(browser_id_);
    if (!found) return;
    auto* browser = static_cast<cef_sim::SimBrowser*>(found.get());
    CefRefPtr<cef_sim::SimFrame> frame = browser->main_frame();
    // A message is recorded as received once the browser has handled it, after the answers it
    // ran; the answers are told one report later, after the message that caused them.
    const auto scripts = scripts_seen_;
    const auto sent = sent_seen_;
    if (frame) {
      scripts_seen_ = frame->executed_scripts();
      sent_seen_ = frame->sent_messages();
    }
    const auto received = browser->received_messages();
    for (; received_ < received.size(); ++received_) {
      const std::string text = Describe(received[received_].message);
      if (text.rfind("event(DoSendLogs", 0) == 0) logs_done_ = true;
      Timeline("bridge: page -> browser  " + text);
    }
    for (; sent_ < sent.size(); ++sent_) {
      const std::string name = sent[sent_].message->GetName().ToString();
      if (name == "AddLogAppender") {
        ++log_records_;
        continue;
      }
      Timeline("bridge: browser -> page  " + name +
               (name == "SetOrvelConfiguration" ? " (the configuration text)" : ""));
    }
    for (; scripts_ < scripts.size(); ++scripts_) {
      const std::string& code = scripts[scripts_].code;
      if (code.find("DoSendLogs") != std::string::npos) {
        Timeline("bridge: browser -> page  " + std::to_string(log_records_) +
                 " log record(s) (AddLogAppender), then the script " + code);
      } else {
        Timeline("bridge: browser -> page  script " + Short(code));
      }
    }
  }

  bool logs_done() const { return logs_done_; }

 private:
  static std::string Describe(CefRefPtr<CefProcessMessage> message) {
    std::string text = message->GetName().ToString();
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (args->GetSize() == 0) return text;
    text += "(";
    for (size_t i = 0; i < args->GetSize(); ++i) {
      if (i) text += ", ";
      switch (args->GetType(i)) {
        case VTYPE_STRING: text += Short(args->GetString(i).ToString()); break;
        case VTYPE_INT: text += std::to_string(args->GetInt(i)); break;
        case VTYPE_BOOL: text += args->GetBool(i) ? "true" : "false"; break;
        case VTYPE_NULL: text += "null"; break;
        default: text += "?"; break;
      }
    }
    return text + ")";
  }

  const int browser_id_;
  std::vector<cef_sim::ExecutedScript> scripts_seen_;
  std::vector<cef_sim::SentProcessMessage> sent_seen_;
  size_t received_ = 0;
  size_t sent_ = 0;
  size_t scripts_ = 0;
  int log_records_ = 0;
  bool logs_done_ = false;
};

bool MainWindowGone() { return win_sim::WindowsOfClass(kMainWindowClass).empty(); }

// The student begins the test in the bundled application, which asks for the machine's details,
// switches to strict mode and sends its logs through the bridge; then finishes it, and the page
// quits the program. True when the page closed the main window (at most 10 seconds).
bool RunBridgeScenario() {
  const std::vector<int> browsers = cef_sim::OpenBrowserIds();
  if (browsers.empty()) return false;
  BridgeWatcher watcher(browsers.front());
  watcher.Report();
  watcher.Report();  // the answers to what came before
  Timeline("student begins the test");
  if (!cef_sim::FireClick(browsers.front(), "begin")) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!watcher.logs_done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    watcher.Report();
  }
  if (!watcher.logs_done()) return false;
  Timeline("student finishes the test");
  if (!cef_sim::FireClick(browsers.front(), "quit")) return false;
  while (!MainWindowGone() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    watcher.Report();
  }
  if (!MainWindowGone()) return false;
  watcher.Report();
  Timeline("the page closed the program through the bridge");
  return true;
}

// Waits (at most 20 seconds) until the engine runs, the main window exists, the keyboard filter
// is on and the start page has run its script, types the system keys and runs the bridge scenario;
// closes the main window on the thread that owns it when the page did not.
void CloseAfterStart() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const bool multi_threaded = HasArgument("--multi-threaded-message-loop");
  bool engine_told = false;
  while (!g_stop_closer && std::chrono::steady_clock::now() < deadline) {
    if (!engine_told && cef_sim::EngineInitialized()) {
      Timeline("engine started");
      engine_told = true;
    }
    const auto windows = win_sim::WindowsOfClass(kMainWindowClass);
    const std::optional<cef_sim::RendererPageReport> page = StartPage();
    if (!windows.empty() && !win_sim::Hooks().empty() && page) {
      HWND main_window = windows.front();
      RecordStart(main_window);
      TypeSystemKeys();
      TellStartPage(*page);
      // Only the testing application has the test to begin; another start page is closed at once.
      const bool application = !g_site_address.empty() && page->url.rfind(g_site_address, 0) == 0;
      if (application && RunBridgeScenario()) return;
      Timeline("scenario closes the main window");
      if (multi_threaded) {
        PostMessageW(main_window, WM_CLOSE, 0, 0);
      } else {
        CefPostTask(TID_UI, base::BindOnce([](HWND hwnd) { SendMessageW(hwnd, WM_CLOSE, 0, 0); },
                                           main_window));
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void SetUpWorld(const std::string& executable, const std::string& library) {
  WatchLog();
  std::filesystem::path disk;
  if (const char* root = Env("ORVEL_DISK_ROOT")) {
    disk = root;
  } else {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-run-XXXXXX").string();
    if (mkdtemp(pattern.data())) disk = pattern;
    setenv("ORVEL_DISK_ROOT", disk.c_str(), 1);  // the renderers share it
  }
  std::error_code ignored;
  std::filesystem::create_directories(disk, ignored);
  win_sim::SetDiskRoot(disk);

  // The installation folder on the simulated disk holds what lies beside this executable: the
  // engine library, the application library and the bundled configuration.
  // ORVEL_INSTALL_FOLDER (a Windows path in UTF-8) installs the program elsewhere.
  std::wstring install_folder = kInstallFolder;
  if (const char* folder = Env("ORVEL_INSTALL_FOLDER"))
    install_folder = boost::locale::conv::utf_to_utf<wchar_t>(std::string(folder));
  win_sim::SetExecutablePath(install_folder + L"\\OrvelCorvane.exe");
  const std::filesystem::path installed = win_sim::HostPath(install_folder);
  std::filesystem::create_directories(installed, ignored);
  const std::filesystem::path here = std::filesystem::path(executable).parent_path();
  for (const char* name : {"libcef.dll", "OrvelConfiguration.json"}) {
    std::filesystem::remove(installed / name, ignored);
    if (std::filesystem::exists(here / name)) {
      std::filesystem::create_symlink(here / name, installed / name, ignored);
    }
  }
  std::filesystem::remove(installed / "OrvelCorvane.dll", ignored);
  std::filesystem::create_symlink(library, installed / "OrvelCorvane.dll", ignored);
  // Pages run in renderer processes: this executable again, with "--type=renderer".
  cef_sim::SetStartRenderers(true);
  ServeBundledSite(here);
  cef_sim::SetRendererPageObserver(&RecordStartPage);
  win_sim::SetClockAdvancesWhenIdle(true);
  cef_sim::SetUseVirtualClock(false);

  // The library's string table, compiled into the library on Windows.
  HMODULE module = GetModuleHandleW(L"OrvelCorvane.dll");
  win_sim::AddStringResource(module, 101, L"ORVELCORVANE");
  win_sim::AddStringResource(module, 103, L"orvelcorvane");
  AddLibraryResources(module);

  if (const char* monitors = Env("ORVEL_MONITORS")) {
    for (int i = 1; i < std::atoi(monitors); ++i) {
      const LONG left = 1920 * i;
      win_sim::AddMonitor(RECT{left, 0, left + 1920, 1080}, RECT{left, 0, left + 1920, 1040});
    }
  }
  Timeline("simulated desktop: " + std::to_string(win_sim::Monitors().size()) +
           " monitor(s), drives under " + disk.string());
  if (const char* code = Env("ORVEL_REFUSE_ENGINE")) cef_sim::InjectInitializeRefusal(std::atoi(code));
  if (Env("ORVEL_GAMEBAR_FAILS")) {
    win_sim::FailRuntimeCall(win_sim::RuntimeCall::kActivateGameBar, E_FAIL);
  }
  cef_sim::SetShutdownObserver(&RecordShutdown);
  win_sim::SetMessageBoxHandler(&RecordMessageBox);
}

void StartScenario() {
  g_run_win_main_time = std::chrono::steady_clock::now();
  if (Env("ORVEL_CLOSE_AFTER_START")) g_closer = std::thread(&CloseAfterStart);
}

void FinishScenario(int exit_code) {
  g_stop_closer = true;
  if (g_closer.joinable()) g_closer.join();
  if (!HasArgument("--type=renderer")) Timeline("program ended with exit code " + std::to_string(exit_code));
  const char* report_path = Env("ORVEL_REPORT");
  if (!report_path) return;
  const std::string role = Role();
  std::ofstream report(report_path, std::ios::app);
  std::lock_guard<std::mutex> lock(g_report_mutex);
  report << "process\t" << role << "\texit\t" << exit_code << "\n"
         << "peak-kb\t" << role << "\t" << PeakResidentKilobytes() << "\n"
         << g_start_facts << g_boxes << g_shutdown_facts;
  if (g_start_page) {
    report << "page\t" << g_start_page->url << "\t" << g_start_page->renderer_pid << "\t"
           << g_start_page->scripts_run << "\t" << g_start_page->scripts_failed << "\t"
           << g_start_page_ms << "\n";
  }
  report << "windows";
  for (const auto& window : win_sim::AllWindows()) {
    if (!window.message_only && !window.parent) report << "\t" << Narrow(window.class_name);
  }
  report << "\nhooks\t" << win_sim::Hooks().size() << "\n";
  report << "gamebar-handlers\t"
         << win_sim::RegisteredTokens(win_sim::RuntimeEvent::kVisibilityChanged).size() << "\n";
}

}  // namespace bootstrap
