// The program with windowless rendering, through its entry point in a process of its own: the
// main window hosts its browser off screen and paints its frames, the lockdown stays as it is,
// and mouse, keys, a pop-up widget, drags both ways and an accessibility client reach the browser
// through the off-screen window. Windowless rendering is asked for by the main window's
// configuration, which the program itself never sets: the test makes the main window through a
// root-window factory that sets it, and gives the switch that prepares the engine's settings.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "lockdown/orvel_screen_manager.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/sim/browser_sim.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/windowless_sim.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/main_context.h"
#include "shell/root_window_manager.h"
#include "shell/root_window_win.h"
#include "startup/cefclient_win.h"
#include "tests/osr/cef_value_from_json.h"
#include "tests/support/fresh_process.h"

namespace {

namespace fs = std::filesystem;

// The main window as the program makes it, with windowless rendering asked for.
class WindowlessRootWindow : public client::RootWindowWin {
 public:
  using RootWindowWin::RootWindowWin;
  // Sets with_osr on the configuration before the base class reads it, so the base Init builds the
  // main window for windowless rendering. The flag has to be set here, ahead of the call, because
  // the configuration is moved into the base on the next line.
  void Init(client::RootWindowDelegate* delegate, client::RootWindowConfigPtr config,
            const CefBrowserSettings& settings) override {
    config->with_osr = true;
    RootWindowWin::Init(delegate, std::move(config), settings);
  }
};

// Factory installed through SetRootWindowFactoryForTesting. It ignores its first flag and passes
// only use_alloy_style on, so every root window made through it is the windowless subclass above.
CefRefPtr<client::RootWindow> MakeWindowlessRootWindow(bool, bool use_alloy_style) {
  return new WindowlessRootWindow(use_alloy_style);
}

// Polls done every 5 ms until it returns true or limit passes, and returns false on timeout so
// callers can ASSERT on it. done is checked before the deadline, so a condition that already holds
// returns true even with a zero limit. With the default 20 s that is at most about 4000 polls.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs `work` on the engine's UI thread (the program's main thread) and waits for it.
bool OnUiThread(std::function<void()> work) {
  // The flag is shared, not on the stack, so it stays alive if WaitFor times out and this function
  // returns before the posted task runs.
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The task runs on the UI thread, which is busy in RunMain's loop. work and the flag are bound
  // into the closure, so the caller's copies are not needed afterwards.
  CefPostTask(TID_UI, base::BindOnce(
                          [](std::function<void()> work, std::shared_ptr<std::atomic<bool>> done) {
                            work();
                            *done = true;
                          },
                          std::move(work), done));
  // A failed ASSERT inside work only returns from work. done is still set, so this returns true
  // and the failure shows up only in the test's result.
  return WaitFor([done] { return done->load(); });
}

// Turns client coordinates of window into screen coordinates. Wheel messages, touch points, drag
// steps and accessibility hit tests below all take screen points.
POINT ScreenPointOf(HWND window, int x, int y) {
  POINT point = {x, y};
  ClientToScreen(window, &point);
  return point;
}

// The child argument IAccessible methods take to mean the object itself rather than one of its
// children.
VARIANT Self() {
  VARIANT v{};
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

// If get_accName leaves the BSTR null, because there is no name or the call fails, this returns an
// empty string. SysFreeString accepts null, so no branch is needed for the free.
std::wstring NameOf(IAccessible* object) {
  BSTR name = nullptr;
  object->get_accName(Self(), &name);
  std::wstring copy = name ? name : L"";
  SysFreeString(name);
  return copy;
}

// Tree update in the engine's JSON shape, with single quotes, read by CefValueFromText. Node 1 is
// a 600x400 web view named Assessment. Node 2 is a button at (40,50), size 120x30, placed inside
// node 1. Its centre is (40+60, 50+15) = (100,65), which is where the default action must click.
// The hit-test point (60,60) lies inside x 40..160 and y 50..80.
constexpr char kPageTree[] = R"({'ax_tree_id':'page','updates':[{
  'tree_data':{'has_tree_data':true},
  'nodes':[
    {'id':1,'role':'webView','child_ids':[2],'location':{'x':0,'y':0,'width':600,'height':400},
     'attributes':{'name':'Assessment'}},
    {'id':2,'role':'button','offset_container_id':1,
     'location':{'x':40,'y':50,'width':120,'height':30},'attributes':{'name':'Submit'}}],
  'root_id':1}]})";

// SetUp and TearDown only do work in the child process that RUN_IN_FRESH_PROCESS starts. In the
// parent they return at once and leave the simulated machine untouched.
class OsrWindowEntryTest : public ::testing::Test {
 protected:
  // Builds the simulated machine: a temporary disk root, the clocks, the command line, one
  // monitor, the configuration file, the install directory with the engine library, string
  // resources and the root-window factory. Reset comes first so nothing from an earlier test
  // remains.
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    std::string pattern = (fs::temp_directory_path() / "orvel-osr-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the name of the directory it
    // created.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    disk_ = pattern;
    win_sim::Reset();
    win_sim::SetDiskRoot(disk_);
    win_sim::SetClockAdvancesWhenIdle(true);
    cef_sim::SetUseVirtualClock(false);
    win_sim::SetCommandLine(
        L"\"C:\\Program Files\\Orvel\\OrvelCorvane.exe\" --off-screen-rendering-enabled");
    // A single 1920x1080 monitor placed at x=1920, with a work area equal to its bounds.
    win_sim::AddMonitor(RECT{1920, 0, 3840, 1080}, RECT{1920, 0, 3840, 1080});
    // HostPath maps a Windows path into the simulated disk under disk_. The file written here
    // appears to the program at that Windows path.
    const fs::path local = win_sim::HostPath(L"C:\\Users\\student\\AppData\\Local");
    fs::create_directories(local);
    // The testing application's own address: the browser reports to its window.
    std::ofstream(local / "OrvelConfiguration.json")
        << R"({"toolkitUrl": "https://www.orvelcorvane.com/toolkit/"})";
    const fs::path install = win_sim::HostPath(L"C:\\Program Files\\Orvel");
    fs::create_directories(install);
    // Links the engine library into the install directory named in the command line, next to the
    // executable.
    fs::create_symlink(fs::path(ORVEL_BOOTSTRAP_DIR) / "libcef.dll", install / "libcef.dll");
    HMODULE library = GetModuleHandleW(L"OrvelCorvane.dll");
    // The text of resource 101 is the class the test later finds the main window by, ORVELCORVANE.
    win_sim::AddStringResource(library, 101, L"ORVELCORVANE");
    win_sim::AddStringResource(library, 103, L"orvelcorvane");
    // Set last. TearDown puts nullptr back, so the factory does not outlive the fixture.
    client::SetRootWindowFactoryForTesting(&MakeWindowlessRootWindow);
  }
  void TearDown() override {
    if (!orvel_test::InFreshProcessChild()) return;
    client::SetRootWindowFactoryForTesting(nullptr);
    // remove_all with an error_code does not throw, so a leftover file cannot fail the test.
    std::error_code ignored;
    fs::remove_all(disk_, ignored);
  }

  // Root of the simulated disk; only set in the child process.
  fs::path disk_;
};

TEST_F(OsrWindowEntryTest, TheMainWindowHostsItsBrowserOffScreen) {
  RUN_IN_FRESH_PROCESS();
  // RunMain below holds this thread in the program's message loop, so the checks run on a second
  // thread. They hop onto the UI thread through OnUiThread.
  std::thread user([] {
    // Started, locked down, and the first frame painted.
    int id = 0;
    // Ready means three things: a browser is open, a hook is installed, and that browser has
    // painted at least one frame. id is taken from the first open browser.
    ASSERT_TRUE(WaitFor([&] {
      const auto open = cef_sim::OpenBrowserIds();
      if (open.empty() || win_sim::Hooks().empty()) return false;
      id = open.front();
      const auto record = cef_sim::GetWindowlessRecord(id);
      return record && !record->frames.empty();
    }));

    // All window checks and message sends run as one task on the UI thread, the thread that made
    // the windows. An ASSERT here only ends this lambda.
    ASSERT_TRUE(OnUiThread([id] {
      const auto mains = win_sim::WindowsOfClass(L"ORVELCORVANE");
      const auto views = win_sim::WindowsOfClass(L"Client_OsrWindow");
      ASSERT_EQ(mains.size(), 1u);
      ASSERT_EQ(views.size(), 1u);
      const HWND main = mains.front();
      const HWND view = views.front();

      // --- The window and its frames ---
      const auto view_info = win_sim::GetWindowInfo(view);
      ASSERT_TRUE(view_info);
      EXPECT_EQ(view_info->parent, main);
      EXPECT_EQ(view_info->style & (WS_CHILD | WS_BORDER), WS_CHILD | WS_BORDER);
      EXPECT_TRUE(view_info->visible);
      RECT client_rect = {};
      GetClientRect(main, &client_rect);
      RECT view_rect = {};
      GetWindowRect(view, &view_rect);
      // GetClientRect gives left and top as 0, so right and bottom are the main window's client
      // width and height. The view's outer size must match them.
      EXPECT_EQ(view_rect.right - view_rect.left, client_rect.right);
      EXPECT_EQ(view_rect.bottom - view_rect.top, client_rect.bottom);
      auto record = cef_sim::GetWindowlessRecord(id);
      EXPECT_EQ(record->parent, view);
      EXPECT_FALSE(record->shared_texture);
      const cef_sim::PaintedFrame frame = record->frames.back();
      EXPECT_EQ(frame.type, PET_VIEW);
      // The last painted frame is the size of the view's outer rectangle.
      EXPECT_EQ(frame.width, view_rect.right - view_rect.left);
      EXPECT_EQ(frame.height, view_rect.bottom - view_rect.top);
      EXPECT_EQ(record->screen_info.rect, CefRect(0, 0, 1920, 1080));
      EXPECT_EQ(record->screen_info.available_rect, CefRect(0, 0, 1920, 1040));
      const auto browser = cef_sim::GetBrowserRecord(id);
      EXPECT_EQ(browser->runtime_style, CEF_RUNTIME_STYLE_ALLOY);
      EXPECT_TRUE(win_sim::HasDropTarget(view));

      // --- The lockdown as without windowless rendering ---
      const auto main_info = win_sim::GetWindowInfo(main);
      EXPECT_TRUE(main_info->topmost);
      EXPECT_EQ(win_sim::WindowsOfClass(L"OC_COVER_WIN").size(), 1u);
      // Capture affinity lands on the top-level window. The child view keeps WDA_NONE, as the next
      // lines check.
      EXPECT_TRUE(SetMainWindowCaptureAffinity(true));
      EXPECT_NE(win_sim::GetWindowInfo(main)->display_affinity, WDA_NONE);
      EXPECT_EQ(win_sim::GetWindowInfo(view)->display_affinity, WDA_NONE);

      // --- Mouse and keys ---
      SendMessageW(view, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
      // Button-down gives the view both capture and focus. Button-up releases the capture, which
      // is why capture_lost is counted below.
      SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
      EXPECT_EQ(win_sim::CaptureWindow(), view);
      EXPECT_EQ(GetFocus(), view);
      SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
      EXPECT_EQ(win_sim::CaptureWindow(), nullptr);
      SendMessageW(view, WM_KEYDOWN, 'A', 0x001E0001);
      SendMessageW(view, WM_CHAR, 'a', 0x001E0001);
      SendMessageW(view, WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u));
      record = cef_sim::GetWindowlessRecord(id);
      ASSERT_GE(record->mouse.size(), 3u);
      // The move, down and up are the last three mouse entries, in that order. They are indexed
      // from the end because earlier entries may exist.
      const auto& move = record->mouse[record->mouse.size() - 3];
      EXPECT_EQ(move.kind, cef_sim::MouseInput::kMove);
      const auto& down = record->mouse[record->mouse.size() - 2];
      const auto& up = record->mouse.back();
      EXPECT_EQ(down.kind, cef_sim::MouseInput::kClick);
      EXPECT_FALSE(down.mouse_up);
      EXPECT_EQ(down.event.x, 30);
      EXPECT_EQ(down.event.y, 40);
      EXPECT_EQ(down.click_count, 1);
      EXPECT_TRUE(up.mouse_up);
      EXPECT_GE(record->capture_lost, 1);  // the capture ended with the button
      ASSERT_EQ(record->keys.size(), 3u);
      EXPECT_EQ(record->keys[0].type, KEYEVENT_RAWKEYDOWN);
      EXPECT_EQ(record->keys[0].windows_key_code, 'A');
      EXPECT_EQ(record->keys[1].type, KEYEVENT_CHAR);
      EXPECT_EQ(record->keys[1].windows_key_code, 'a');
      EXPECT_EQ(record->keys[2].type, KEYEVENT_KEYUP);
      EXPECT_TRUE(cef_sim::GetBrowserRecord(id)->focused);

      // --- Clicks, rotation, wheel, touch and AltGr as the off-screen window reads them ---
      auto clicks = [&]() { return cef_sim::GetWindowlessRecord(id)->mouse; };
      // SetMessageInfo sets the time and extra info the handler reads for each message. The downs
      // at 1000 and 1200 are 200 ms and one pixel apart, so the second counts 2. The right button
      // at 1300 starts again at 1 because the button changed, and 1400 makes 2. 3000 is 1600 ms
      // later and counts 1.
      win_sim::SetMessageInfo(1000, 0);
      SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 200));
      SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
      win_sim::SetMessageInfo(1200, 0);
      SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(201, 201));
      EXPECT_EQ(clicks().back().click_count, 2);
      SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(201, 201));
      win_sim::SetMessageInfo(1300, 0);
      SendMessageW(view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(201, 201));
      EXPECT_EQ(clicks().back().click_count, 1);
      EXPECT_EQ(clicks().back().button, MBT_RIGHT);
      SendMessageW(view, WM_RBUTTONUP, 0, MAKELPARAM(201, 201));
      win_sim::SetMessageInfo(1400, 0);
      SendMessageW(view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(201, 201));
      EXPECT_EQ(clicks().back().click_count, 2);
      SendMessageW(view, WM_RBUTTONUP, 0, MAKELPARAM(201, 201));
      win_sim::SetMessageInfo(3000, 0);  // later than the double-click time
      SendMessageW(view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(201, 201));
      EXPECT_EQ(clicks().back().click_count, 1);
      SendMessageW(view, WM_RBUTTONUP, 0, MAKELPARAM(201, 201));
      // Shift at the button-down rotates the drawing: nothing reaches the page.
      size_t before = clicks().size();
      SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, 10));
      SendMessageW(view, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(20, 15));
      SendMessageW(view, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(20, 15));
      EXPECT_EQ(clicks().size(), before);
      // Mouse messages the system made from a pen are left to the pen's own events.
      win_sim::SetMessageInfo(3100, static_cast<LPARAM>(0xFF515780));
      SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
      EXPECT_EQ(clicks().size(), before);
      // Extra info goes back to 0, so later messages are not read as coming from a pen.
      win_sim::SetMessageInfo(3200, 0);
      // The wheel: screen coordinates; over another window it is not the page's.
      const POINT wheel_at = ScreenPointOf(view, 300, 300);
      // The wheel's lParam is a screen point, hence wheel_at. The recorded event is back in view
      // coordinates (300), and one notch of 120 is recorded as delta_y 120.
      SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(wheel_at.x, wheel_at.y));
      ASSERT_EQ(clicks().back().kind, cef_sim::MouseInput::kWheel);
      EXPECT_EQ(clicks().back().delta_y, 120);
      EXPECT_EQ(clicks().back().event.x, 300);
      before = clicks().size();
      // A screen point the test treats as over another window: nothing is recorded.
      SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(2500, 500));
      EXPECT_EQ(clicks().size(), before);
      // With page scrolling set, two notches down (-240) arrive as delta_y -1 with the page flag.
      // The line count goes back to 3 afterwards.
      win_sim::SetWheelScrollLines(WHEEL_PAGESCROLL);
      SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)),
                   MAKELPARAM(wheel_at.x, wheel_at.y));
      EXPECT_EQ(clicks().back().delta_y, -1);
      EXPECT_EQ(clicks().back().delta_x, 0);
      EXPECT_TRUE(clicks().back().event.modifiers & EVENTFLAG_SCROLL_BY_PAGE);
      win_sim::SetWheelScrollLines(3);
      // Touch: two points are sent; seventeen are left to the system.
      const POINT touch_at = ScreenPointOf(view, 50, 60);
      std::vector<TOUCHINPUT> points(2, TOUCHINPUT{});
      // TOUCHINPUT coordinates are hundredths of a screen pixel, hence the *100. The recorded x of
      // 50 is back in view coordinates.
      points[0].x = touch_at.x * 100;
      points[0].y = touch_at.y * 100;
      points[0].dwID = 7;
      points[0].dwFlags = TOUCHEVENTF_DOWN;
      points[1] = points[0];
      points[1].dwID = 8;
      points[1].dwFlags = 0;  // no flag: the previous point's kind
      HTOUCHINPUT two = win_sim::MakeTouchInput(points);
      // WM_TOUCH's wParam is the point count. A return of 0, with no touch handle left open, shows
      // the handler took and closed the input.
      EXPECT_EQ(SendMessageW(view, WM_TOUCH, 2, reinterpret_cast<LPARAM>(two)), 0);
      record = cef_sim::GetWindowlessRecord(id);
      ASSERT_EQ(record->touches.size(), 2u);
      EXPECT_EQ(record->touches[0].id, 7);
      EXPECT_EQ(record->touches[0].x, 50.0f);
      EXPECT_EQ(record->touches[0].type, CEF_TET_PRESSED);
      EXPECT_EQ(record->touches[1].type, CEF_TET_PRESSED);
      EXPECT_EQ(win_sim::OpenTouchInputs(), 0);
      HTOUCHINPUT many = win_sim::MakeTouchInput(std::vector<TOUCHINPUT>(17, points[0]));
      // With 17 points nothing is forwarded (touches stay at 2) and the handle stays open, so the
      // test closes it itself.
      SendMessageW(view, WM_TOUCH, 17, reinterpret_cast<LPARAM>(many));
      EXPECT_EQ(cef_sim::GetWindowlessRecord(id)->touches.size(), 2u);
      CloseTouchInputHandle(many);
      // A character typed with AltGr that needs Ctrl+Alt on the layout.
      win_sim::SetKeyScan(L'@', 0x600 | 'Q');
      win_sim::KeyDown(VK_RMENU);
      SendMessageW(view, WM_CHAR, '@', 0x00100001);
      win_sim::KeyUp(VK_RMENU);
      // The character arrives flagged as AltGr and without the Control or Alt flags, although the
      // layout's key scan asks for both.
      const CefKeyEvent altgr = cef_sim::GetWindowlessRecord(id)->keys.back();
      EXPECT_EQ(altgr.windows_key_code, '@');
      EXPECT_TRUE(altgr.modifiers & EVENTFLAG_ALTGR_DOWN);
      EXPECT_FALSE(altgr.modifiers & (EVENTFLAG_CONTROL_DOWN | EVENTFLAG_ALT_DOWN));

      // --- A pop-up widget (a select box's list) ---
      ASSERT_TRUE(cef_sim::ShowPopupWidget(id, CefRect(20, 60, 200, 120)));
      record = cef_sim::GetWindowlessRecord(id);
      EXPECT_EQ(record->frames.back().type, PET_POPUP);
      EXPECT_EQ(record->frames.back().width, 200);
      EXPECT_EQ(record->frames.back().height, 120);
      // The click inside the pop-up's rectangle is recorded at the view point (50,100), not offset
      // by the pop-up's origin (20,60).
      SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 100));
      SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(50, 100));
      record = cef_sim::GetWindowlessRecord(id);
      EXPECT_EQ(record->mouse.back().event.x, 50);
      EXPECT_EQ(record->mouse.back().event.y, 100);
      EXPECT_TRUE(cef_sim::HidePopupWidget(id));

      // --- Text dragged from another program into the page ---
      const POINT over = ScreenPointOf(view, 100, 120);
      // Scripted drag from outside: the offered formats with their bytes, copy or move allowed,
      // then the button held and released over one point. The page settles on copy.
      const win_sim::DragResult in = win_sim::DragFromOtherProgram(
          {{CF_UNICODETEXT, win_sim::Utf16Bytes(L"dragged answer")}},
          DROPEFFECT_COPY | DROPEFFECT_MOVE, {{over, MK_LBUTTON}, {over, 0}});
      EXPECT_EQ(in.result, DRAGDROP_S_DROP);
      EXPECT_EQ(in.effect, DROPEFFECT_COPY);
      record = cef_sim::GetWindowlessRecord(id);
      ASSERT_GE(record->drag_target.size(), 3u);
      EXPECT_EQ(record->drag_target.front().kind, cef_sim::DragTargetCall::kEnter);
      ASSERT_TRUE(record->drag_target.front().data);
      EXPECT_EQ(record->drag_target.front().data->GetFragmentText().ToString(), "dragged answer");
      EXPECT_EQ(record->drag_target.front().event.x, 100);
      EXPECT_EQ(record->drag_target.front().event.y, 120);
      EXPECT_EQ(record->drag_target.back().kind, cef_sim::DragTargetCall::kDrop);

      // --- Files dragged in from another program that lends its own blocks ---
      const std::vector<BYTE> files = win_sim::MakeHDropBytes({L"C:\\Users\\student\\essay.txt"});
      // shared_by_source marks blocks the source keeps ownership of. The two checks after the drop
      // confirm every medium was released and none of those blocks was freed by the program.
      const win_sim::DragResult lent = win_sim::DragFromOtherProgram(
          {{CF_HDROP, files, /*shared_by_source=*/true},
           {CF_UNICODETEXT, win_sim::Utf16Bytes(L"essay.txt"), /*shared_by_source=*/true}},
          DROPEFFECT_COPY, {{over, MK_LBUTTON}, {over, 0}});
      EXPECT_EQ(lent.result, DRAGDROP_S_DROP);
      record = cef_sim::GetWindowlessRecord(id);
      CefRefPtr<CefDragData> entered;  // what the page got when the files came in
      // drag_target still holds the first drag's calls, so the loop keeps the last enter, the one
      // for the files.
      for (const auto& call : record->drag_target) {
        if (call.kind == cef_sim::DragTargetCall::kEnter) entered = call.data;
      }
      ASSERT_TRUE(entered);
      std::vector<CefString> dropped;
      entered->GetFilePaths(dropped);
      ASSERT_EQ(dropped.size(), 1u);
      EXPECT_EQ(dropped[0].ToString(), "C:\\Users\\student\\essay.txt");
      // Every medium went back to its source, which freed its own blocks.
      EXPECT_EQ(win_sim::OutstandingMediumReferences(), 0);
      EXPECT_EQ(win_sim::SourceBlocksFreedByOthers(), 0);

      // --- A link dragged out of the page into another program ---
      win_sim::ForeignWindow editor;
      editor.class_name = L"Notepad";
      editor.title = L"Notes";
      editor.process_id = 5150;
      editor.ex_style = WS_EX_TOPMOST;
      editor.rect = RECT{1500, 700, 1900, 1000};
      const HWND notes = win_sim::CreateForeignWindow(editor);
      win_sim::AcceptDropsIn(notes, DROPEFFECT_COPY);
      // Steps are scripted before the drag starts; the system drag loop consumes them: leave the
      // view, move over the editor, release there.
      win_sim::ScriptDragSteps({{over, MK_LBUTTON}, {POINT{1600, 800}, MK_LBUTTON},
                                {POINT{1600, 800}, 0}});
      CefRefPtr<CefDragData> link = CefDragData::Create();
      link->SetLinkURL("https://exam.example/help");
      link->SetLinkTitle("Help");
      link->SetFragmentText("Help");
      const auto started =
          cef_sim::StartDragFromPage(id, link, DRAG_OPERATION_COPY | DRAG_OPERATION_LINK, 100, 120);
      EXPECT_EQ(started, std::optional<bool>(true));
      const auto drops = win_sim::ReceivedDrops();
      ASSERT_EQ(drops.size(), 1u);
      EXPECT_EQ(drops[0].window, notes);
      EXPECT_EQ(drops[0].effect, DROPEFFECT_COPY);
      bool had_link = false;
      for (const auto& f : drops[0].formats) {
        if (f.format == RegisterClipboardFormatW(L"text/x-moz-url")) {
          had_link = true;
          // The URL and title, joined by a newline, in UTF-16.
          EXPECT_EQ(win_sim::TextFromUtf16Bytes(f.bytes), L"https://exam.example/help\nHelp");
        }
      }
      EXPECT_TRUE(had_link);
      record = cef_sim::GetWindowlessRecord(id);
      ASSERT_EQ(record->drag_source_ends.size(), 1u);
      EXPECT_EQ(record->drag_source_ends[0].operation, DRAG_OPERATION_COPY);
      // The end point is reported in view coordinates: 1600 minus the view's left edge on screen.
      EXPECT_EQ(record->drag_source_ends[0].x, 1600 - ScreenPointOf(view, 0, 0).x);
      EXPECT_EQ(record->system_drag_ends, 1);
      win_sim::DestroyForeignWindow(notes);

      // --- An accessibility client ---
      IAccessible* none = nullptr;
      // Asked before the browser has any tree, this still returns S_OK with the system's object.
      EXPECT_EQ(AccessibleObjectFromWindow(view, static_cast<DWORD>(OBJID_CLIENT),
                                           IID_IAccessible, reinterpret_cast<void**>(&none)),
                S_OK);
      if (none) none->Release();  // the system's object: the browser has no tree yet
      // The request alone turned accessibility on for the browser.
      EXPECT_EQ(cef_sim::GetBrowserRecord(id)->accessibility_state, STATE_ENABLED);
      ASSERT_TRUE(cef_sim::SendAccessibilityTreeChange(id, orvel_test::CefValueFromText(kPageTree)));
      IAccessible* root = nullptr;
      ASSERT_EQ(AccessibleObjectFromWindow(view, static_cast<DWORD>(OBJID_CLIENT),
                                           IID_IAccessible, reinterpret_cast<void**>(&root)),
                S_OK);
      ASSERT_NE(root, nullptr);
      EXPECT_EQ(NameOf(root), L"Assessment");
      VARIANT first{};
      first.vt = VT_I4;
      first.lVal = 1;
      IDispatch* dispatch = nullptr;
      // Child 1 is the first child in the tree, the button.
      ASSERT_EQ(root->get_accChild(first, &dispatch), S_OK);
      IAccessible* button = nullptr;
      dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&button));
      dispatch->Release();
      EXPECT_EQ(NameOf(button), L"Submit");
      const POINT on_button = ScreenPointOf(view, 60, 60);
      VARIANT hit{};
      // A hit inside the button returns CHILDID_SELF, since the button has no children of its own.
      ASSERT_EQ(button->accHitTest(on_button.x, on_button.y, &hit), S_OK);
      EXPECT_EQ(hit.vt, VT_I4);
      EXPECT_EQ(hit.lVal, CHILDID_SELF);
      // The page moves the focus to the button: clients hear it, and ask for it.
      ASSERT_TRUE(cef_sim::SendAccessibilityTreeChange(
          id, orvel_test::CefValueFromText("{'ax_tree_id':'page','updates':[{'tree_data':{"
                                           "'has_tree_data':true,'focus_id':2,"
                                           "'focused_tree_id':'page'}}]}")));
      bool announced = false;
      for (const auto& e : win_sim::WinEvents()) {
        if (e.event == EVENT_OBJECT_FOCUS && e.hwnd == view && e.child_id == 2) announced = true;
      }
      EXPECT_TRUE(announced);
      VARIANT focus{};
      // The focus is returned as the same object as the queried button. It holds its own
      // reference, released just after.
      ASSERT_EQ(root->get_accFocus(&focus), S_OK);
      ASSERT_EQ(focus.vt, VT_DISPATCH);
      EXPECT_EQ(focus.pdispVal, static_cast<IDispatch*>(button));
      focus.pdispVal->Release();
      // Pressing the button through the client clicks its centre.
      EXPECT_EQ(button->accDoDefaultAction(Self()), S_OK);
      record = cef_sim::GetWindowlessRecord(id);
      EXPECT_EQ(record->mouse.back().event.x, 100);
      EXPECT_EQ(record->mouse.back().event.y, 65);
      button->Release();
      root->Release();

      // --- The page's cursor ---
      HCURSOR hand = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x7F89));
      // The page's cursor becomes both the current cursor and the view's class cursor.
      EXPECT_EQ(cef_sim::ChangeCursor(id, hand, CT_HAND), std::optional<bool>(true));
      EXPECT_EQ(win_sim::CurrentCursor(), hand);
      EXPECT_EQ(GetClassLongPtrW(view, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(hand));

      // --- Scaling: out-of-range and repeated factors change nothing ---
      CefRefPtr<client::RootWindow> window =
          client::MainContext::Get()->GetRootWindowManager()->GetActiveRootWindow();
      ASSERT_TRUE(window);
      // The root window starts the off-screen browser at its display's scale.
      EXPECT_EQ(window->GetDeviceScaleFactor(), std::optional<float>(1.0f));
      const int changes = cef_sim::GetWindowlessRecord(id)->screen_info_changes;
      // 0.4 and 4.5 are rejected and the factor stays 1.0. 2.0 is taken and sends one screen-info
      // change; setting 2.0 again sends none.
      window->SetDeviceScaleFactor(0.4f);
      window->SetDeviceScaleFactor(4.5f);
      EXPECT_EQ(window->GetDeviceScaleFactor(), std::optional<float>(1.0f));
      window->SetDeviceScaleFactor(2.0f);
      EXPECT_EQ(window->GetDeviceScaleFactor(), std::optional<float>(2.0f));
      EXPECT_EQ(cef_sim::GetWindowlessRecord(id)->screen_info_changes, changes + 1);
      window->SetDeviceScaleFactor(2.0f);
      EXPECT_EQ(cef_sim::GetWindowlessRecord(id)->screen_info_changes, changes + 1);
    }));
    // Frames at the new scale come in device pixels.
    ASSERT_TRUE(WaitFor([id] {
      const auto record = cef_sim::GetWindowlessRecord(id);
      return record && record->screen_info.device_scale_factor == 2.0f;
    }));
    // Closing the main window lets RunMain return. If no main window exists, nothing is sent.
    OnUiThread([] {
      const auto mains = win_sim::WindowsOfClass(L"ORVELCORVANE");
      if (!mains.empty()) SendMessageW(mains.front(), WM_CLOSE, 0, 0);
    });

  });
  // Runs the program's entry point on this thread until the window is closed; the user thread is
  // joined only after it returns.
  const int exit_code = client::RunMain(GetModuleHandleW(nullptr), nullptr, nullptr);
  user.join();
  EXPECT_EQ(exit_code, 0);
  // After exit the off-screen view is gone and the simulation reports no strings still
  // outstanding.
  EXPECT_TRUE(win_sim::WindowsOfClass(L"Client_OsrWindow").empty());
  EXPECT_EQ(win_sim::OutstandingStrings(), 0);
}

}  // namespace
