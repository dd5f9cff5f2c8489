#include "app/scenario.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "app/bridge_watcher.h"
#include "app/run_timeline.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/network_log.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"

namespace bootstrap {

namespace {

// The bundled application's link to a site outside its address list.
constexpr char kOutsideAddress[] = "https://outside.example/";

std::mutex g_report_mutex;
std::string g_shutdown_facts;  // written by the engine's shut-down observer
std::string g_boxes;           // each message box as it was shown
std::string g_start_facts;     // the desktop once the start-up checks have run
std::string g_idle_facts;      // what the started program cost while left alone
std::thread g_closer;
std::atomic<bool> g_stop_closer{false};
std::chrono::steady_clock::time_point g_run_win_main_time;
std::optional<cef_sim::RendererPageReport> g_start_page;  // the first page a renderer ran
std::set<int> g_renderer_browsers;  // the browsers whose renderer ran a page
double g_start_page_ms = 0;  // from RunWinMain to that page's scripts having run
// The top-level window that shows the start page: the native root window, or the Views window
// with "use-views". Null until the start page has run.
std::atomic<HWND> g_main_window{nullptr};
std::string g_site_address;  // where the bundled testing application is served, or empty

long PeakResidentKilobytes() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The top-level window that holds the browser's own window, or null.
HWND TopLevelWindowOf(int browser_id) {
  const std::optional<cef_sim::BrowserRecord> record = cef_sim::GetBrowserRecord(browser_id);
  return record && record->window ? GetAncestor(record->window, GA_ROOT) : nullptr;
}

void RecordStartPage(const cef_sim::RendererPageReport& report) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             g_run_win_main_time)
                        .count();
  const HWND window = TopLevelWindowOf(report.browser_id);
  std::lock_guard<std::mutex> lock(g_report_mutex);
  g_renderer_browsers.insert(report.browser_id);
  if (g_start_page) return;
  g_start_page = report;
  g_start_page_ms = ms;
  g_main_window = window;
}

std::optional<cef_sim::RendererPageReport> StartPage() {
  std::lock_guard<std::mutex> lock(g_report_mutex);
  return g_start_page;
}

bool MainWindowGone() { return !IsWindow(g_main_window); }

void RecordShutdown() {
  const auto taskbar = win_sim::GetWindowInfo(win_sim::TaskBar());
  std::string facts = "taskbar-at-engine-shutdown\t";
  facts += taskbar && taskbar->visible ? "shown" : "hidden";
  facts += "\ngamebar-handlers-at-engine-shutdown\t" +
           std::to_string(win_sim::RegisteredTokens(win_sim::RuntimeEvent::kVisibilityChanged).size()) +
           "\nbrowsers-at-engine-shutdown\t" + std::to_string(cef_sim::OpenBrowserIds().size()) +
           "\nrenderers-at-engine-shutdown\t" +
           std::to_string(cef_sim::RendererProcessIds().size()) + "\nmain-window-at-engine-shutdown\t" +
           (!g_main_window ? "unknown" : MainWindowGone() ? "gone" : "open") + "\n";
  Timeline(std::string("engine shutting down; task bar ") +
           (taskbar && taskbar->visible ? "shown" : "still hidden"));
  std::set<int> renderer_browsers;
  {
    std::lock_guard<std::mutex> lock(g_report_mutex);
    renderer_browsers = g_renderer_browsers;
  }
  // How each renderer process ended ("none": it still runs, or it crashed or was killed); a
  // sanitizer's report in it ends it with another code than 0.
  for (const int browser_id : renderer_browsers) {
    const std::optional<cef_sim::BrowserRecord> record = cef_sim::GetBrowserRecord(browser_id);
    facts += "renderer-exit\t" + std::to_string(browser_id) + "\t" +
             (record && record->renderer_exit_code ? std::to_string(*record->renderer_exit_code)
                                                   : "none") +
             "\n";
  }
  std::lock_guard<std::mutex> lock(g_report_mutex);
  g_shutdown_facts += facts;
}

double ProcessCpuMs() {
  timespec cpu = {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  return static_cast<double>(cpu.tv_sec) * 1000.0 + static_cast<double>(cpu.tv_nsec) / 1e6;
}

// Leaves the started program alone for ORVEL_IDLE_MS, if set, and records the CPU time of this
// process (all its threads) meanwhile.
void MeasureIdle() {
  const char* text = Env("ORVEL_IDLE_MS");
  const int idle_ms = text ? std::atoi(text) : 0;
  if (idle_ms <= 0) return;
  const double cpu_start = ProcessCpuMs();
  const auto real_start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms));
  const double cpu_ms = ProcessCpuMs() - cpu_start;
  const double real_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - real_start)
          .count();
  Timeline("left alone for " + std::to_string(static_cast<int>(real_ms)) + " ms: " +
           std::to_string(static_cast<int>(cpu_ms)) + " ms of CPU");
  std::lock_guard<std::mutex> lock(g_report_mutex);
  g_idle_facts += "idle\t" + std::to_string(cpu_ms) + "\t" + std::to_string(real_ms) + "\n";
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

// Types a few system keys as a student might and tells which got past the keyboard filter, in
// the page's mode (`mode`: "permissive" or "strict").
void TypeSystemKeys(const std::string& mode) {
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
  Timeline("student types system keys, the page in " + mode + " mode");
  std::string facts;
  for (const Typed& entry : typed) {
    const std::vector<win_sim::KeyRecord> records = win_sim::TypeChord(entry.keys);
    // The combination reached the programs only when every key of it went down there.
    const auto passed = [](const win_sim::KeyRecord& key) {
      return !key.swallowed && !key.secure_attention;
    };
    const auto downs_end = records.begin() + static_cast<long>(entry.keys.size());
    const bool through = std::all_of(records.begin(), downs_end, passed);
    std::string result = through ? "got through" : "swallowed by the keyboard filter";
    if (!through && passed(*(downs_end - 1))) {
      const std::string name = entry.name;
      result += " (" + name.substr(name.rfind('+') + 1) + " alone got through)";
    }
    if (std::any_of(records.begin(), records.end(),
                    [](const win_sim::KeyRecord& key) { return key.timed_out; }))
      result += "; the keyboard hook did not answer in time and Windows removed it";
    Timeline(std::string("  typed ") + entry.name + ": " + result);
    facts += "key\t" + mode + "\t" + entry.name + "\t" + (through ? "through" : "swallowed") + "\n";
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

// Reports the bridge until `done` or the deadline; true when done.
bool WatchUntil(BridgeWatcher& watcher, const std::function<bool()>& done,
                std::chrono::steady_clock::time_point deadline) {
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    watcher.Report();
  }
  return done();
}

std::string MainFrameAddress(int browser_id) {
  const std::optional<cef_sim::BrowserRecord> record = cef_sim::GetBrowserRecord(browser_id);
  return record ? record->committed_url : "";
}

// The student follows the application's link to an address outside its list: tells whether a
// request for it left and where the page went instead. True once the main frame moved.
bool FollowOutsideLink(int browser_id, BridgeWatcher& watcher,
                       std::chrono::steady_clock::time_point deadline) {
  const std::string before = MainFrameAddress(browser_id);
  Timeline(std::string("student follows a link to ") + kOutsideAddress);
  if (!cef_sim::FireClick(browser_id, "outside")) return false;
  if (!WatchUntil(watcher, [&] { return MainFrameAddress(browser_id) != before; }, deadline))
    return false;
  bool fetched = false;
  for (const cef_sim::SentRequest& request : cef_sim::SentRequests())
    fetched = fetched || request.url.rfind(kOutsideAddress, 0) == 0;
  const std::string shown = MainFrameAddress(browser_id);
  Timeline(fetched ? std::string("  the outside address was fetched; the page is now ") + shown
                   : "  refused by the address list, nothing fetched from it; the browser sent "
                     "the page to its network-error address " + shown);
  std::lock_guard<std::mutex> lock(g_report_mutex);
  g_start_facts += std::string("outside-link\t") + (fetched ? "fetched" : "refused") + "\t" + shown +
                   "\n";
  return true;
}

// The student begins the test in the bundled application, which sends its security details (its
// address list), asks for the machine's details, switches to strict mode and sends its logs
// through the bridge; the student types the system keys again and follows a link outside the
// list, then finishes the test, and the page quits the program. True when the page closed the
// main window (at most 10 seconds).
bool RunBridgeScenario() {
  const std::vector<int> browsers = cef_sim::OpenBrowserIds();
  if (browsers.empty()) return false;
  BridgeWatcher watcher(browsers.front());
  watcher.Report();
  watcher.Report();  // the answers to what came before
  Timeline("student begins the test");
  if (!cef_sim::FireClick(browsers.front(), "begin")) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  if (!WatchUntil(watcher, [&] { return watcher.logs_done(); }, deadline)) return false;
  watcher.Report();  // the answers to the last messages
  // The page has asked for strict mode by now.
  TypeSystemKeys("strict");
  if (!FollowOutsideLink(browsers.front(), watcher, deadline)) return false;
  Timeline("student finishes the test");
  if (!cef_sim::FireClick(browsers.front(), "quit")) return false;
  if (!WatchUntil(watcher, &MainWindowGone, deadline)) return false;
  watcher.Report();
  Timeline("the page closed the program through the bridge");
  return true;
}

// Waits (at most 20 seconds) until the engine runs, the main window exists, the keyboard filter
// is on and the start page has run its script, types the system keys and runs the bridge scenario;
// closes the main window when the page did not end the program.
void CloseAfterStart() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool engine_told = false;
  while (!g_stop_closer && std::chrono::steady_clock::now() < deadline) {
    if (!engine_told && cef_sim::EngineInitialized()) {
      Timeline("engine started");
      engine_told = true;
    }
    const std::optional<cef_sim::RendererPageReport> page = StartPage();
    const HWND main_window = g_main_window;
    if (page && main_window && IsWindow(main_window) && !win_sim::Hooks().empty()) {
      RecordStart(main_window);
      MeasureIdle();
      TypeSystemKeys("permissive");
      TellStartPage(*page);
      // Only the testing application has the test to begin; another start page is closed at once.
      const bool application = !g_site_address.empty() && page->url.rfind(g_site_address, 0) == 0;
      if (application && RunBridgeScenario()) return;
      // Closed from outside, as the system's End task closes it: the page's browser closes first,
      // then the window, and the program ends.
      Timeline("scenario closes the main window");
      if (!PostMessageW(main_window, WM_CLOSE, 0, 0)) {
        std::fprintf(stderr,
                     "OrvelCorvane: the scenario could not close the main window (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void ObserveRun(const std::string& site_address) {
  g_site_address = site_address;
  cef_sim::SetRendererPageObserver(&RecordStartPage);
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
         << g_start_facts << g_idle_facts << g_boxes << g_shutdown_facts;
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
