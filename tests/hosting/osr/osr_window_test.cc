// The program with windowless rendering, through its entry point in a process of its own: the
// main window hosts its browser off screen and paints its frames, the lockdown stays as it is,
// and mouse, keys, a pop-up widget, drags both ways and an accessibility client reach the browser
// through the off-screen window. Windowless rendering is asked for by the main window's
// configuration, which the program itself never sets: the test makes the main window through a
// root-window factory that sets it, and gives the switch that prepares the engine's settings.
// Each behaviour is a test of its own on a program started afresh.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lockdown/orvel_screen_manager.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/windowless_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/root_window_manager.h"
#include "shell/root_window_win.h"
#include "startup/cefclient_win.h"
#include "tests/hosting/osr/accessible_client.h"
#include "tests/hosting/osr/cef_value_from_json.h"
#include "tests/support/entry_point.h"

namespace {

using orvel_test::NameOf;
using orvel_test::OnUi;
using orvel_test::Self;
using orvel_test::WaitUntil;

// The main window as the program makes it, with windowless rendering asked for.
class WindowlessRootWindow : public client::RootWindowWin {
 public:
  using RootWindowWin::RootWindowWin;
  // Sets with_osr on the configuration before handing it to the base Init, so everything else
  // about the main window is the program's own.
  void Init(client::RootWindowDelegate* delegate, client::RootWindowConfigPtr config,
            const CefBrowserSettings& settings) override {
    config->with_osr = true;
    RootWindowWin::Init(delegate, std::move(config), settings);
  }
};

// The factory's first argument is ignored; only use_alloy_style reaches the window.
CefRefPtr<client::RootWindow> MakeWindowlessRootWindow(bool, bool use_alloy_style) {
  return new WindowlessRootWindow(use_alloy_style);
}

// Turns a point in a window's client area into screen coordinates, for the inputs that arrive in
// screen terms: wheel, touch, drags and accessibility hit tests.
POINT ScreenPointOf(HWND window, int x, int y) {
  POINT point = {x, y};
  ClientToScreen(window, &point);
  return point;
}

// A page accessibility tree in the engine's update form, written with single quotes: a 600 by 400
// web view root holding one button at 40,50, 120 by 30, whose centre is 100,65.
constexpr char kPageTree[] = R"({'ax_tree_id':'page','updates':[{
  'tree_data':{'has_tree_data':true},
  'nodes':[
    {'id':1,'role':'webView','child_ids':[2],'location':{'x':0,'y':0,'width':600,'height':400},
     'attributes':{'name':'Assessment'}},
    {'id':2,'role':'button','offset_container_id':1,
     'location':{'x':40,'y':50,'width':120,'height':30},'attributes':{'name':'Submit'}}],
  'root_id':1}]})";

class OsrWindowEntryTest : public orvel_test::EntryPointTest {
 protected:
  void SetUp() override {
    EntryPointTest::SetUp();
    // In the launching process nothing more is prepared; only the child started for the test sets
    // up the program.
    if (!orvel_test::InFreshProcessChild()) return;
    SetSwitches(L"--off-screen-rendering-enabled");
    SetMonitors(2);
    // The testing application's own address: the browser reports to its window.
    WriteConfiguration(R"({"toolkitUrl": "https://www.orvelcorvane.com/toolkit/"})");
    // The factory stays set for the whole run of the child, so the main window the program makes
    // is the windowless one.
    client::SetRootWindowFactoryForTesting(&MakeWindowlessRootWindow);
  }
  void TearDown() override {
    if (orvel_test::InFreshProcessChild()) client::SetRootWindowFactoryForTesting(nullptr);
    EntryPointTest::TearDown();
  }

  // Starts the program and, once it is locked down and has painted its first frame, runs `work`
  // on the UI thread with id_, main_ and view_ set, then `after` on the test's thread; then closes
  // the main window. The program ends with 0 and leaves no off-screen window or string behind.
  void RunOnView(const std::function<void()>& work, const std::function<void()>& after = [] {}) {
    const int exit_code = RunProgram([&] {
      // Waits until the first open browser has painted at least one frame, so every test works on
      // a live, painted off-screen browser.
      ASSERT_TRUE(WaitUntil([&] {
        const auto open = cef_sim::OpenBrowserIds();
        if (open.empty()) return false;
        id_ = open.front();
        const auto record = cef_sim::GetWindowlessRecord(id_);
        return record && !record->frames.empty();
      }));
      // Exactly one main window and one off-screen window must exist; work runs on the UI thread,
      // where the handlers run.
      OnUi([&] {
        const auto mains = win_sim::WindowsOfClass(L"ORVELCORVANE");
        const auto views = win_sim::WindowsOfClass(L"Client_OsrWindow");
        ASSERT_EQ(mains.size(), 1u);
        ASSERT_EQ(views.size(), 1u);
        main_ = mains.front();
        view_ = views.front();
        work();
      });
      // An ASSERT inside work only leaves its own lambda, so a fatal failure is checked here
      // before after runs.
      if (::testing::Test::HasFatalFailure()) return;
      after();
      // Closing every root window lets the program end, so RunProgram returns its exit code.
      OnUi([] { orvel_test::Manager()->CloseAllWindows(false); });
    });
    EXPECT_EQ(exit_code, 0);
    EXPECT_TRUE(win_sim::WindowsOfClass(L"Client_OsrWindow").empty());
    EXPECT_EQ(win_sim::OutstandingStrings(), 0);
  }

  // The off-screen browser's mouse input so far.
  std::vector<cef_sim::MouseInput> Mouse() const {
    // Read afresh on each call, so it includes the input sent since the previous one.
    return cef_sim::GetWindowlessRecord(id_)->mouse;
  }

  int id_ = 0;
  HWND main_ = nullptr;  // the program's main window
  HWND view_ = nullptr;  // the off-screen window inside it
};

TEST_F(OsrWindowEntryTest, TheOffScreenWindowFillsTheMainWindowAndPaintsItsSize) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    const auto view_info = win_sim::GetWindowInfo(view_);
    ASSERT_TRUE(view_info);
    EXPECT_EQ(view_info->parent, main_);
    // The off-screen window is a bordered child, and its outer size equals the main window's
    // client size.
    EXPECT_EQ(view_info->style & (WS_CHILD | WS_BORDER), WS_CHILD | WS_BORDER);
    EXPECT_TRUE(view_info->visible);
    RECT client_rect = {};
    GetClientRect(main_, &client_rect);
    RECT view_rect = {};
    GetWindowRect(view_, &view_rect);
    EXPECT_EQ(view_rect.right - view_rect.left, client_rect.right);
    EXPECT_EQ(view_rect.bottom - view_rect.top, client_rect.bottom);
    auto record = cef_sim::GetWindowlessRecord(id_);
    EXPECT_EQ(record->parent, view_);
    // No shared texture was asked for; the last painted frame is the view's own, sized like the
    // off-screen window.
    EXPECT_FALSE(record->shared_texture);
    const cef_sim::PaintedFrame frame = record->frames.back();
    EXPECT_EQ(frame.type, PET_VIEW);
    EXPECT_EQ(frame.width, view_rect.right - view_rect.left);
    EXPECT_EQ(frame.height, view_rect.bottom - view_rect.top);
    // The screen info reports a 1920 by 1080 screen whose available area is 40 pixels shorter.
    EXPECT_EQ(record->screen_info.rect, CefRect(0, 0, 1920, 1080));
    EXPECT_EQ(record->screen_info.available_rect, CefRect(0, 0, 1920, 1040));
    const auto browser = cef_sim::GetBrowserRecord(id_);
    EXPECT_EQ(browser->runtime_style, CEF_RUNTIME_STYLE_ALLOY);
    // The off-screen window is registered as a drop target, which the drag tests rely on.
    EXPECT_TRUE(win_sim::HasDropTarget(view_));
  });
}

TEST_F(OsrWindowEntryTest, TheLockdownHoldsAsWithoutWindowlessRendering) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    const auto main_info = win_sim::GetWindowInfo(main_);
    EXPECT_TRUE(main_info->topmost);
    EXPECT_EQ(win_sim::WindowsOfClass(L"OC_COVER_WIN").size(), 1u);
    // Capture affinity applies to the main window; the off-screen child's own affinity stays
    // WDA_NONE.
    EXPECT_TRUE(SetMainWindowCaptureAffinity(true));
    EXPECT_NE(win_sim::GetWindowInfo(main_)->display_affinity, WDA_NONE);
    EXPECT_EQ(win_sim::GetWindowInfo(view_)->display_affinity, WDA_NONE);
  });
}

TEST_F(OsrWindowEntryTest, MouseAndKeysReachTheBrowser) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    SendMessageW(view_, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    SendMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    // The press captures the mouse to the off-screen window and gives it the focus; the release
    // frees the capture.
    EXPECT_EQ(win_sim::CaptureWindow(), view_);
    EXPECT_EQ(GetFocus(), view_);
    SendMessageW(view_, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
    EXPECT_EQ(win_sim::CaptureWindow(), nullptr);
    // The lParam gives repeat count 1 and scan code 0x1E; the key-up form also sets bits 30 and
    // 31, the previous-state and transition flags of a release.
    SendMessageW(view_, WM_KEYDOWN, 'A', 0x001E0001);
    SendMessageW(view_, WM_CHAR, 'a', 0x001E0001);
    SendMessageW(view_, WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u));
    const auto record = cef_sim::GetWindowlessRecord(id_);
    ASSERT_GE(record->mouse.size(), 3u);
    // The last three mouse inputs are the move, the press and the release, in that order.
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
    // Losing the capture at the release is reported to the browser at least once.
    EXPECT_GE(record->capture_lost, 1);  // the capture ended with the button
    ASSERT_EQ(record->keys.size(), 3u);
    // Each key message becomes one key event: raw key down, character, key up.
    EXPECT_EQ(record->keys[0].type, KEYEVENT_RAWKEYDOWN);
    EXPECT_EQ(record->keys[0].windows_key_code, 'A');
    EXPECT_EQ(record->keys[1].type, KEYEVENT_CHAR);
    EXPECT_EQ(record->keys[1].windows_key_code, 'a');
    EXPECT_EQ(record->keys[2].type, KEYEVENT_KEYUP);
    EXPECT_TRUE(cef_sim::GetBrowserRecord(id_)->focused);
  });
}

TEST_F(OsrWindowEntryTest, ClicksCountWithinTheDoubleClickTimePerButton) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    // Message times are in milliseconds: the second left press comes 200 ms after the first and
    // counts 2 though it moved a pixel; the right press at 1300 counts 1 because the button
    // differs, the next at 1400 counts 2, and at 3000, 1600 ms later, the count starts over.
    win_sim::SetMessageInfo(1000, 0);
    SendMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 200));
    SendMessageW(view_, WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
    win_sim::SetMessageInfo(1200, 0);
    SendMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(201, 201));
    EXPECT_EQ(Mouse().back().click_count, 2);
    SendMessageW(view_, WM_LBUTTONUP, 0, MAKELPARAM(201, 201));
    win_sim::SetMessageInfo(1300, 0);
    SendMessageW(view_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(201, 201));
    EXPECT_EQ(Mouse().back().click_count, 1);
    EXPECT_EQ(Mouse().back().button, MBT_RIGHT);
    SendMessageW(view_, WM_RBUTTONUP, 0, MAKELPARAM(201, 201));
    win_sim::SetMessageInfo(1400, 0);
    SendMessageW(view_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(201, 201));
    EXPECT_EQ(Mouse().back().click_count, 2);
    SendMessageW(view_, WM_RBUTTONUP, 0, MAKELPARAM(201, 201));
    win_sim::SetMessageInfo(3000, 0);  // later than the double-click time
    SendMessageW(view_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(201, 201));
    EXPECT_EQ(Mouse().back().click_count, 1);
    SendMessageW(view_, WM_RBUTTONUP, 0, MAKELPARAM(201, 201));
  });
}

TEST_F(OsrWindowEntryTest, ShiftAtTheButtonDownRotatesTheDrawingWithoutReachingThePage) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    const size_t before = Mouse().size();
    // Shift held at the press sends the press, drag and release to rotating the drawing, so the
    // page's mouse record does not grow.
    SendMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, 10));
    SendMessageW(view_, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(20, 15));
    SendMessageW(view_, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(20, 15));
    EXPECT_EQ(Mouse().size(), before);
  });
}

// Mouse messages the system made from a pen are left to the pen's own events.
TEST_F(OsrWindowEntryTest, MouseMessagesMadeFromAPenAreLeftToThePen) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    const size_t before = Mouse().size();
    // With this extra message info the press adds nothing to the browser's mouse record.
    win_sim::SetMessageInfo(3100, static_cast<LPARAM>(0xFF515780));
    SendMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(Mouse().size(), before);
  });
}

// The wheel: screen coordinates; over another window it is not the page's.
TEST_F(OsrWindowEntryTest, TheWheelComesInScreenCoordinatesAndOnlyOverTheView) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    const POINT wheel_at = ScreenPointOf(view_, 300, 300);
    // WM_MOUSEWHEEL carries screen coordinates; the page receives the point's client x of 300 and
    // the raw delta of 120.
    SendMessageW(view_, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(wheel_at.x, wheel_at.y));
    ASSERT_EQ(Mouse().back().kind, cef_sim::MouseInput::kWheel);
    EXPECT_EQ(Mouse().back().delta_y, 120);
    EXPECT_EQ(Mouse().back().event.x, 300);
    const size_t before = Mouse().size();
    // A screen point away from the view is not passed to the page.
    SendMessageW(view_, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(2500, 500));
    EXPECT_EQ(Mouse().size(), before);
    // Under page scrolling the downward turn reaches the page as -1 with the scroll-by-page flag
    // and no horizontal part.
    win_sim::SetWheelScrollLines(WHEEL_PAGESCROLL);
    SendMessageW(view_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)),
                 MAKELPARAM(wheel_at.x, wheel_at.y));
    EXPECT_EQ(Mouse().back().delta_y, -1);
    EXPECT_EQ(Mouse().back().delta_x, 0);
    EXPECT_TRUE(Mouse().back().event.modifiers & EVENTFLAG_SCROLL_BY_PAGE);
    win_sim::SetWheelScrollLines(3);
  });
}

TEST_F(OsrWindowEntryTest, TwoTouchPointsAreSentAndSeventeenLeftToTheSystem) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    const POINT touch_at = ScreenPointOf(view_, 50, 60);
    std::vector<TOUCHINPUT> points(2, TOUCHINPUT{});
    // TOUCHINPUT positions are in hundredths of a screen pixel, so the point at client 50,60 is
    // scaled by 100 and read back as x 50.
    points[0].x = touch_at.x * 100;
    points[0].y = touch_at.y * 100;
    points[0].dwID = 7;
    points[0].dwFlags = TOUCHEVENTF_DOWN;
    points[1] = points[0];
    points[1].dwID = 8;
    points[1].dwFlags = 0;  // no flag: the previous point's kind
    HTOUCHINPUT two = win_sim::MakeTouchInput(points);
    // The handled message returns 0, and the touch handle is closed, leaving none open.
    EXPECT_EQ(SendMessageW(view_, WM_TOUCH, 2, reinterpret_cast<LPARAM>(two)), 0);
    const auto record = cef_sim::GetWindowlessRecord(id_);
    ASSERT_EQ(record->touches.size(), 2u);
    EXPECT_EQ(record->touches[0].id, 7);
    EXPECT_EQ(record->touches[0].x, 50.0f);
    EXPECT_EQ(record->touches[0].type, CEF_TET_PRESSED);
    EXPECT_EQ(record->touches[1].type, CEF_TET_PRESSED);
    EXPECT_EQ(win_sim::OpenTouchInputs(), 0);
    // Seventeen points are not sent to the browser, and the test closes their handle itself.
    HTOUCHINPUT many = win_sim::MakeTouchInput(std::vector<TOUCHINPUT>(17, points[0]));
    SendMessageW(view_, WM_TOUCH, 17, reinterpret_cast<LPARAM>(many));
    EXPECT_EQ(cef_sim::GetWindowlessRecord(id_)->touches.size(), 2u);
    CloseTouchInputHandle(many);
  });
}

// A character typed with AltGr that needs Ctrl+Alt on the layout.
TEST_F(OsrWindowEntryTest, ACharacterTypedWithAltGrCarriesAltGrAlone) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    // In VkKeyScan's result the high byte holds the shift state, and 0x600 asks for Ctrl and Alt,
    // so '@' needs both on this layout.
    win_sim::SetKeyScan(L'@', 0x600 | 'Q');
    // Right Alt held down stands for AltGr; the character arrives with only the AltGr flag, not
    // Ctrl or Alt.
    win_sim::KeyDown(VK_RMENU);
    SendMessageW(view_, WM_CHAR, '@', 0x00100001);
    win_sim::KeyUp(VK_RMENU);
    const CefKeyEvent altgr = cef_sim::GetWindowlessRecord(id_)->keys.back();
    EXPECT_EQ(altgr.windows_key_code, '@');
    EXPECT_TRUE(altgr.modifiers & EVENTFLAG_ALTGR_DOWN);
    EXPECT_FALSE(altgr.modifiers & (EVENTFLAG_CONTROL_DOWN | EVENTFLAG_ALT_DOWN));
  });
}

// A pop-up widget (a select box's list).
TEST_F(OsrWindowEntryTest, APopUpWidgetIsPaintedAndTakesClicksInItsPlace) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    // The pop-up sits at 20,60 and is 200 by 120; its paint comes as a pop-up frame of that size.
    ASSERT_TRUE(cef_sim::ShowPopupWidget(id_, CefRect(20, 60, 200, 120)));
    auto record = cef_sim::GetWindowlessRecord(id_);
    EXPECT_EQ(record->frames.back().type, PET_POPUP);
    EXPECT_EQ(record->frames.back().width, 200);
    EXPECT_EQ(record->frames.back().height, 120);
    // The click at 50,100 lies inside the pop-up and reaches the browser at the same view
    // coordinates.
    SendMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 100));
    SendMessageW(view_, WM_LBUTTONUP, 0, MAKELPARAM(50, 100));
    record = cef_sim::GetWindowlessRecord(id_);
    EXPECT_EQ(record->mouse.back().event.x, 50);
    EXPECT_EQ(record->mouse.back().event.y, 100);
    EXPECT_TRUE(cef_sim::HidePopupWidget(id_));
  });
}

TEST_F(OsrWindowEntryTest, TextDraggedFromAnotherProgramDropsIntoThePage) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    const POINT over = ScreenPointOf(view_, 100, 120);
    // The other program allows copy or move, presses over the view and releases there; the page
    // takes copy.
    const win_sim::DragResult in = win_sim::DragFromOtherProgram(
        {{CF_UNICODETEXT, win_sim::Utf16Bytes(L"dragged answer")}},
        DROPEFFECT_COPY | DROPEFFECT_MOVE, {{over, MK_LBUTTON}, {over, 0}});
    EXPECT_EQ(in.result, DRAGDROP_S_DROP);
    EXPECT_EQ(in.effect, DROPEFFECT_COPY);
    const auto record = cef_sim::GetWindowlessRecord(id_);
    // At least an enter, something between and a drop reach the page; the enter carries the
    // dragged text at the view point 100,120.
    ASSERT_GE(record->drag_target.size(), 3u);
    EXPECT_EQ(record->drag_target.front().kind, cef_sim::DragTargetCall::kEnter);
    ASSERT_TRUE(record->drag_target.front().data);
    EXPECT_EQ(record->drag_target.front().data->GetFragmentText().ToString(), "dragged answer");
    EXPECT_EQ(record->drag_target.front().event.x, 100);
    EXPECT_EQ(record->drag_target.front().event.y, 120);
    EXPECT_EQ(record->drag_target.back().kind, cef_sim::DragTargetCall::kDrop);
  });
}

TEST_F(OsrWindowEntryTest, ALinkDraggedOutOfThePageDropsIntoAnotherProgram) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    const POINT over = ScreenPointOf(view_, 100, 120);
    win_sim::ForeignWindow editor;
    editor.class_name = L"Notepad";
    editor.title = L"Notes";
    editor.process_id = 5150;
    editor.ex_style = WS_EX_TOPMOST;
    // A topmost window of another process covering 1500,700 to 1900,1000, which accepts copies.
    editor.rect = RECT{1500, 700, 1900, 1000};
    const HWND notes = win_sim::CreateForeignWindow(editor);
    win_sim::AcceptDropsIn(notes, DROPEFFECT_COPY);
    // The drag starts over the view, moves into that window at 1600,800 and is released there.
    win_sim::ScriptDragSteps({{over, MK_LBUTTON}, {POINT{1600, 800}, MK_LBUTTON},
                              {POINT{1600, 800}, 0}});
    CefRefPtr<CefDragData> link = CefDragData::Create();
    link->SetLinkURL("https://exam.example/help");
    link->SetLinkTitle("Help");
    link->SetFragmentText("Help");
    // The page offers copy and link; the target accepts copy, which is the operation reported back
    // to the page.
    const auto started =
        cef_sim::StartDragFromPage(id_, link, DRAG_OPERATION_COPY | DRAG_OPERATION_LINK, 100, 120);
    EXPECT_EQ(started, std::optional<bool>(true));
    const auto drops = win_sim::ReceivedDrops();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].window, notes);
    EXPECT_EQ(drops[0].effect, DROPEFFECT_COPY);
    bool had_link = false;
    for (const auto& f : drops[0].formats) {
      // The link travels in the text/x-moz-url format as the URL and the title on two lines.
      if (f.format == RegisterClipboardFormatW(L"text/x-moz-url")) {
        had_link = true;
        EXPECT_EQ(win_sim::TextFromUtf16Bytes(f.bytes), L"https://exam.example/help\nHelp");
      }
    }
    EXPECT_TRUE(had_link);
    const auto record = cef_sim::GetWindowlessRecord(id_);
    ASSERT_EQ(record->drag_source_ends.size(), 1u);
    EXPECT_EQ(record->drag_source_ends[0].operation, DRAG_OPERATION_COPY);
    // The page hears the drag end at 1600 in view coordinates: the screen x less the view's screen
    // origin.
    EXPECT_EQ(record->drag_source_ends[0].x, 1600 - ScreenPointOf(view_, 0, 0).x);
    EXPECT_EQ(record->system_drag_ends, 1);
    win_sim::DestroyForeignWindow(notes);
  });
}

TEST_F(OsrWindowEntryTest, AnAccessibilityClientReadsTheTreeFollowsTheFocusAndPresses) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    IAccessible* none = nullptr;
    // Before any tree arrives the window answers with the system's own object, and after this
    // request the browser's accessibility state is enabled.
    EXPECT_EQ(AccessibleObjectFromWindow(view_, static_cast<DWORD>(OBJID_CLIENT),
                                         IID_IAccessible, reinterpret_cast<void**>(&none)),
              S_OK);
    if (none) none->Release();  // the system's object: the browser has no tree yet
    EXPECT_EQ(cef_sim::GetBrowserRecord(id_)->accessibility_state, STATE_ENABLED);
    ASSERT_TRUE(cef_sim::SendAccessibilityTreeChange(id_, orvel_test::CefValueFromText(kPageTree)));
    IAccessible* root = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(view_, static_cast<DWORD>(OBJID_CLIENT),
                                         IID_IAccessible, reinterpret_cast<void**>(&root)),
              S_OK);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(NameOf(root), L"Assessment");
    VARIANT first{};
    first.vt = VT_I4;
    // Child 1 of the root is the button, the only child in the tree.
    first.lVal = 1;
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(root->get_accChild(first, &dispatch), S_OK);
    IAccessible* button = nullptr;
    dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&button));
    dispatch->Release();
    EXPECT_EQ(NameOf(button), L"Submit");
    // View point 60,60 lies inside the button's 40 to 160 by 50 to 80, so the hit test names the
    // button itself.
    const POINT on_button = ScreenPointOf(view_, 60, 60);
    VARIANT hit{};
    ASSERT_EQ(button->accHitTest(on_button.x, on_button.y, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, CHILDID_SELF);
    // The page moves the focus to the button: clients hear it, and ask for it.
    ASSERT_TRUE(cef_sim::SendAccessibilityTreeChange(
        id_, orvel_test::CefValueFromText("{'ax_tree_id':'page','updates':[{'tree_data':{"
                                         "'has_tree_data':true,'focus_id':2,"
                                         "'focused_tree_id':'page'}}]}")));
    bool announced = false;
    for (const auto& e : win_sim::WinEvents()) {
      // The focus event carries the node id 2 as its child id.
      if (e.event == EVENT_OBJECT_FOCUS && e.hwnd == view_ && e.child_id == 2) announced = true;
    }
    EXPECT_TRUE(announced);
    VARIANT focus{};
    ASSERT_EQ(root->get_accFocus(&focus), S_OK);
    ASSERT_EQ(focus.vt, VT_DISPATCH);
    // The focus comes back as the very object held for the button.
    EXPECT_EQ(focus.pdispVal, static_cast<IDispatch*>(button));
    focus.pdispVal->Release();
    // Pressing the button through the client clicks its centre.
    EXPECT_EQ(button->accDoDefaultAction(Self()), S_OK);
    const auto record = cef_sim::GetWindowlessRecord(id_);
    // The default action clicks the button's centre: 40 + 120 / 2 = 100 and 50 + 30 / 2 = 65.
    EXPECT_EQ(record->mouse.back().event.x, 100);
    EXPECT_EQ(record->mouse.back().event.y, 65);
    button->Release();
    root->Release();
  });
}

TEST_F(OsrWindowEntryTest, ThePageSetsTheCursor) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    // The handle is only compared below.
    HCURSOR hand = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x7F89));
    EXPECT_EQ(cef_sim::ChangeCursor(id_, hand, CT_HAND), std::optional<bool>(true));
    // Both the current cursor and the view's class cursor become the page's.
    EXPECT_EQ(win_sim::CurrentCursor(), hand);
    EXPECT_EQ(GetClassLongPtrW(view_, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(hand));
  });
}

TEST_F(OsrWindowEntryTest, OutOfRangeAndRepeatedScaleFactorsChangeNothing) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    CefRefPtr<client::RootWindow> window = orvel_test::Manager()->GetActiveRootWindow();
    ASSERT_TRUE(window);
    // The root window starts the off-screen browser at its display's scale.
    EXPECT_EQ(window->GetDeviceScaleFactor(), std::optional<float>(1.0f));
    const int changes = cef_sim::GetWindowlessRecord(id_)->screen_info_changes;
    // 0.4 and 4.5 are both rejected and the scale stays 1; 2.0 is taken and changes the screen
    // info once, and setting it again changes nothing.
    window->SetDeviceScaleFactor(0.4f);
    window->SetDeviceScaleFactor(4.5f);
    EXPECT_EQ(window->GetDeviceScaleFactor(), std::optional<float>(1.0f));
    window->SetDeviceScaleFactor(2.0f);
    EXPECT_EQ(window->GetDeviceScaleFactor(), std::optional<float>(2.0f));
    EXPECT_EQ(cef_sim::GetWindowlessRecord(id_)->screen_info_changes, changes + 1);
    window->SetDeviceScaleFactor(2.0f);
    EXPECT_EQ(cef_sim::GetWindowlessRecord(id_)->screen_info_changes, changes + 1);
  }, [&] {
    // Frames at the new scale come in device pixels.
    ASSERT_TRUE(WaitUntil([&] {
      const auto record = cef_sim::GetWindowlessRecord(id_);
      return record && record->screen_info.device_scale_factor == 2.0f;
    }));
  });
}

TEST_F(OsrWindowEntryTest, FilesFromAProgramThatLendsItsBlocksGoBackToIt) {
  RUN_IN_FRESH_PROCESS();
  RunOnView([&] {
    const POINT over = ScreenPointOf(view_, 100, 120);
    const std::vector<BYTE> files = win_sim::MakeHDropBytes({L"C:\\Users\\student\\essay.txt"});
    // Both formats are marked as shared by their source, so their media must go back to it rather
    // than be freed here.
    const win_sim::DragResult lent = win_sim::DragFromOtherProgram(
        {{CF_HDROP, files, /*shared_by_source=*/true},
         {CF_UNICODETEXT, win_sim::Utf16Bytes(L"essay.txt"), /*shared_by_source=*/true}},
        DROPEFFECT_COPY, {{over, MK_LBUTTON}, {over, 0}});
    EXPECT_EQ(lent.result, DRAGDROP_S_DROP);
    const auto record = cef_sim::GetWindowlessRecord(id_);
    CefRefPtr<CefDragData> entered;  // what the page got when the files came in
    // The data of the last enter is what the page got when the files came in.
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
  });
}

}  // namespace
