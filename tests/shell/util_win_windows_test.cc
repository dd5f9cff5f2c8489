/*
 * Drives the Windows helpers against the simulated Win32 layer, which is reset before and after
 * each test so windows, resources, key states and screen settings do not carry over from one test
 * to the next. Tests make windows with CreateTestWindow, send real messages to them, including
 * ones sent from another thread through SendFromAnotherThread, and read back what the helpers
 * report: the code module, user data and procedure swaps, resource text and bytes, keyboard and
 * mouse event flags, the cached scale factor, the temporary parent window, and which destroy
 * messages belong to a window's own destruction.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/resource_util.h"
#include "shell/temp_window_win.h"
#include "shell/util_win.h"
#include "tests/support/send_from_another_thread.h"

namespace {

using orvel_test::SendFromAnotherThread;

class UtilWinTest : public testing::Test {
 protected:
  void SetUp() override { win_sim::Reset(); }
  void TearDown() override { win_sim::Reset(); }

  // The class is registered under the library module, and the 100x100 overlapped window is created
  // from that same module, so the lookup by class name matches it.
  static HWND CreateTestWindow(WNDPROC proc) {
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = proc;
    window_class.hInstance = win_sim::LibraryModule();
    window_class.lpszClassName = L"UtilWinTestWindow";
    RegisterClassExW(&window_class);
    return CreateWindowExW(0, L"UtilWinTestWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                           nullptr, nullptr, win_sim::LibraryModule(), nullptr);
  }
};

// The return values 1 and 2 for WM_USER show which of the two procedures handled a message.
LRESULT CALLBACK OriginalProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER)
    return 1;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK ReplacementProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER)
    return 2;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(UtilWinTest, CodeModuleIsTheApplicationLibrary) {
  EXPECT_EQ(client::GetCodeModuleHandle(), win_sim::LibraryModule());
}

TEST_F(UtilWinTest, UserDataAndWindowProcedure) {
  HWND hwnd = CreateTestWindow(OriginalProc);
  ASSERT_NE(hwnd, nullptr);
  int object = 0;
  client::SetWindowUserData(hwnd, &object);
  EXPECT_EQ(client::GetUserDataPtr<int*>(hwnd), &object);
  // Clearing the pointer with nullptr must read back as nullptr, not as the old pointer.
  client::SetWindowUserData(hwnd, nullptr);  // clearing is no failure
  EXPECT_EQ(client::GetUserDataPtr<int*>(hwnd), nullptr);

  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 1);
  // ReplaceWindowProc hands back the procedure it displaced, and the next message already goes to
  // the replacement.
  WNDPROC old = client::ReplaceWindowProc(hwnd, ReplacementProc);
  EXPECT_EQ(old, &OriginalProc);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 2);
  DestroyWindow(hwnd);
}

// Text is read only from the library module's table, and at most 99 characters come back: the
// 150-character string returns 99. Id 105 exists only in the executable module and reads as empty,
// the same as the missing id 999.
TEST_F(UtilWinTest, ResourceTextHoldsAtMost99Characters) {
  win_sim::AddStringResource(win_sim::LibraryModule(), 103, L"ORVEL CORVANE");
  win_sim::AddStringResource(win_sim::LibraryModule(), 104, std::wstring(150, L'x'));
  win_sim::AddStringResource(win_sim::ExecutableModule(), 105, L"not the library's");
  EXPECT_EQ(client::LoadResourceText(103), L"ORVEL CORVANE");
  EXPECT_EQ(client::LoadResourceText(104), std::wstring(99, L'x'));
  EXPECT_EQ(client::LoadResourceText(105), L"");
  EXPECT_EQ(client::LoadResourceText(999), L"");
}

TEST_F(UtilWinTest, BinaryResourcesOfTheLibrary) {
  // Binary resources are looked up by file name. The expectations below pair pdf.pdf with id 1016,
  // logo.png with 1009 and window.html with 1027. The 9-byte payload holds a NUL, so it must come
  // back whole rather than cut at the NUL.
  win_sim::AddResource(win_sim::LibraryModule(), 256, 1016, std::string("%PDF\0data", 9));
  win_sim::AddResource(win_sim::LibraryModule(), 256, 1009, "");
  win_sim::AddResource(win_sim::ExecutableModule(), 256, 1027, "<html>");
  // Starting from "stale" shows that a successful load replaces the output instead of appending to
  // it.
  std::string contents = "stale";
  EXPECT_TRUE(client::LoadBinaryResource("pdf.pdf", contents));
  EXPECT_EQ(contents, std::string("%PDF\0data", 9));
  EXPECT_FALSE(client::LoadBinaryResource("pip.html", contents));     // in the table, not carried
  EXPECT_FALSE(client::LoadBinaryResource("logo.png", contents));     // empty
  EXPECT_FALSE(client::LoadBinaryResource("window.html", contents));  // another module's
  // Names match case-sensitively, so "PDF.PDF" does not find pdf.pdf.
  EXPECT_FALSE(client::LoadBinaryResource("PDF.PDF", contents));
}

TEST_F(UtilWinTest, KeyEventFlags) {
  // Bit 24 of a key message's lParam is the extended-key bit. Del and Enter flip on it in opposite
  // ways: Del without the bit is the number-pad key, while Enter with the bit is.
  constexpr LPARAM kExtended = LPARAM{1} << 24;
  constexpr int kShift = 2, kControl = 4, kKeyPad = 512, kLeft = 1024, kRight = 2048;
  EXPECT_EQ(client::GetKeyEventFlags(VK_DELETE, 0), kKeyPad);  // number-pad Del
  EXPECT_EQ(client::GetKeyEventFlags(VK_DELETE, kExtended), 0);
  EXPECT_EQ(client::GetKeyEventFlags(VK_RETURN, kExtended), kKeyPad);  // number-pad Enter
  EXPECT_EQ(client::GetKeyEventFlags(VK_RETURN, 0), 0);
  EXPECT_EQ(client::GetKeyEventFlags(VK_NUMPAD7, 0), kKeyPad);
  // VK_SEPARATOR gets no keypad flag, unlike the VK_NUMPADn keys.
  EXPECT_EQ(client::GetKeyEventFlags(VK_SEPARATOR, 0), 0);
  EXPECT_EQ(client::GetKeyEventFlags(VK_LWIN, kExtended), kLeft);
  EXPECT_EQ(client::GetKeyEventFlags(VK_RWIN, kExtended), kRight);

  // The side flag is added only when the key being reported is itself a modifier. VK_SHIFT with
  // right shift down gives shift|right, and 'A' gets only the shift and control flags.
  win_sim::KeyDown(VK_RSHIFT);
  EXPECT_EQ(client::GetKeyEventFlags(VK_SHIFT, 0), kShift | kRight);
  win_sim::KeyDown(VK_LCONTROL);
  EXPECT_EQ(client::GetKeyEventFlags('A', 0), kShift | kControl);
  EXPECT_EQ(client::GetKeyEventFlags(VK_CONTROL, 0), kShift | kControl | kLeft);
  win_sim::KeyUp(VK_LCONTROL);
  win_sim::KeyUp(VK_RSHIFT);

  win_sim::SetKeyToggled(VK_CAPITAL, true);
  win_sim::SetKeyToggled(VK_NUMLOCK, true);
  // Caps lock and num lock toggles add 1 and 256 to any key, and VK_NUMLOCK itself also counts as
  // a number-pad key.
  EXPECT_EQ(client::GetKeyEventFlags('A', 0), 1 | 256);
  EXPECT_EQ(client::GetKeyEventFlags(VK_NUMLOCK, 0), 1 | 256 | kKeyPad);
}

TEST_F(UtilWinTest, MouseEventFlags) {
  // MK_LBUTTON maps to 16 and MK_SHIFT to 2. The middle and right buttons map to 32 and 64, and
  // control to 4.
  EXPECT_EQ(client::GetMouseEventFlags(MK_LBUTTON | MK_SHIFT), 16 | 2);
  EXPECT_EQ(client::GetMouseEventFlags(MK_MBUTTON | MK_RBUTTON | MK_CONTROL), 32 | 64 | 4);
  // Alt is not among the MK_ bits, so it is read from the keyboard state and shows up even when
  // the mouse flags are 0.
  win_sim::KeyDown(VK_MENU);
  EXPECT_EQ(client::GetMouseEventFlags(0), 8);
  win_sim::KeyUp(VK_MENU);
  win_sim::SetKeyToggled(VK_CAPITAL, true);
  EXPECT_EQ(client::GetMouseEventFlags(0), 1);
}

// The first call reads 144 DPI and gives 144/96 = 1.5. Changing to 96 afterwards does not alter
// the result because the value is kept, and the device context used for the read is released.
TEST_F(UtilWinTest, ScreenScaleFactorIsReadOnce) {
  win_sim::SetScreenDpi(144);
  EXPECT_FLOAT_EQ(client::GetScreenScaleFactor(), 1.5f);
  win_sim::SetScreenDpi(96);
  EXPECT_FLOAT_EQ(client::GetScreenScaleFactor(), 1.5f);
  EXPECT_EQ(win_sim::OutstandingDeviceContexts(), 0);
}

TEST_F(UtilWinTest, TempWindowIsAHiddenOneByOneWindow) {
  HWND hwnd = nullptr;
  {
    client::TempWindow temp_window;
    // GetWindowHandle is static, so the single window lives exactly as long as a TempWindow
    // object.
    hwnd = client::TempWindow::GetWindowHandle();
    const auto info = win_sim::GetWindowInfo(hwnd);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->class_name, L"Client_TempWindow");
    EXPECT_EQ(info->style & (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN),
              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
    EXPECT_FALSE(info->visible);
    EXPECT_EQ(info->parent, nullptr);
    EXPECT_EQ(info->rect.right - info->rect.left, 1);
    EXPECT_EQ(info->rect.bottom - info->rect.top, 1);
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    EXPECT_TRUE(GetClassInfoExW(win_sim::LibraryModule(), L"Client_TempWindow", &window_class));
  }
  // Leaving the scope destroyed the window together with its object.
  EXPECT_FALSE(win_sim::GetWindowInfo(hwnd));
}

// What a window's procedure made of each destroy message: true for another program's.
std::vector<std::pair<UINT, bool>> g_destroy_messages;
// While set, this window's own WM_DESTROY lets in a WM_NCDESTROY that another thread sends it.
HWND g_let_in_forged_copy = nullptr;

// Destroy messages are recorded and answered with 0 so they never reach DefWindowProcW. The marker
// is cleared before the send, so the forged WM_NCDESTROY is sent at most once.
LRESULT CALLBACK DestroyRecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY || message == WM_NCDESTROY) {
    g_destroy_messages.emplace_back(message, client::IsForeignDestroyMessage(hwnd, message));
    if (message == WM_DESTROY && hwnd == g_let_in_forged_copy) {
      g_let_in_forged_copy = nullptr;
      SendFromAnotherThread(hwnd, WM_NCDESTROY);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(UtilWinTest, DestroyMessagesCountOnlyFromTheWindowsOwnDestruction) {
  g_destroy_messages.clear();
  HWND window = CreateTestWindow(DestroyRecordingProc);
  ASSERT_TRUE(window);
  HWND owned = CreateWindowExW(0, L"UtilWinTestWindow", L"", WS_POPUP, 0, 0, 10, 10, window,
                               nullptr, win_sim::LibraryModule(), nullptr);
  ASSERT_TRUE(owned);

  // Sent from another thread, posted, or called on the window's own thread outside its
  // destruction: another program's.
  SendFromAnotherThread(window, WM_NCDESTROY);
  PostMessageW(window, WM_DESTROY, 0, 0);
  MSG msg;
  while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  SendMessageW(window, WM_NCDESTROY, 0, 0);
  EXPECT_EQ(g_destroy_messages, (std::vector<std::pair<UINT, bool>>{
                                    {WM_NCDESTROY, true}, {WM_DESTROY, true}, {WM_NCDESTROY, true}}));
  // The procedure never destroys anything itself, so the three foreign messages leave the window
  // alive.
  EXPECT_TRUE(IsWindow(window));

  // The window's own destruction, the owned window's included; a copy another thread sends while
  // it lets messages in is still another program's.
  g_destroy_messages.clear();
  g_let_in_forged_copy = window;
  // Destroying an owner takes down its owned windows first. The expected order is therefore: the
  // owned window's WM_DESTROY and WM_NCDESTROY, the owner's WM_DESTROY, the forged copy sent from
  // inside that handler (marked foreign), and finally the owner's real WM_NCDESTROY.
  EXPECT_TRUE(client::DestroyOwnWindow(window));
  EXPECT_EQ(g_destroy_messages, (std::vector<std::pair<UINT, bool>>{{WM_DESTROY, false},
                                                                    {WM_NCDESTROY, false},
                                                                    {WM_DESTROY, false},
                                                                    {WM_NCDESTROY, true},
                                                                    {WM_NCDESTROY, false}}));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsWindow(owned));
}

// The temporary parent window ends only with its owner, whatever another program sends or posts it.
TEST_F(UtilWinTest, TempWindowEndsOnlyWithItsOwner) {
  HWND hwnd = nullptr;
  {
    client::TempWindow temp_window;
    hwnd = client::TempWindow::GetWindowHandle();
    // Two close requests and a destroy notice come from another thread, and one more close is
    // posted from a thread that has already ended. None of them may end the window or change the
    // static handle.
    SendFromAnotherThread(hwnd, WM_CLOSE);
    SendFromAnotherThread(hwnd, WM_SYSCOMMAND, SC_CLOSE);
    SendFromAnotherThread(hwnd, WM_NCDESTROY);
    std::thread([hwnd] { PostMessageW(hwnd, WM_CLOSE, 0, 0); }).join();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(client::TempWindow::GetWindowHandle(), hwnd);
  }
  // Only the TempWindow destructor removes the window.
  EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
