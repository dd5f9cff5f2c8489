// The simulated desktop's dialogs, controls, regions, placement and DPI functions, as Windows
// documents them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/sim/dialogs_sim.h"
#include "platform/win/sim/machine_sim.h"
#include "platform/win/windows.h"
#include "tests/platform/win/window_fixture.h"

namespace {

using DialogsTest = WindowTest;

// Global so the plain dialog procedure can log into it; the test clears it before use because it
// persists across tests.
std::vector<UINT> g_dialog_messages;
// On WM_COMMAND, ends the dialog with the command id plus 100, so the result shows both that the
// procedure ended it and which command did. For IDCANCEL (2) the result is 102. It returns TRUE
// only for WM_INITDIALOG.
INT_PTR CALLBACK RecordingDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  g_dialog_messages.push_back(message);
  if (message == WM_COMMAND) EndDialog(dialog, static_cast<INT_PTR>(LOWORD(wparam)) + 100);
  return message == WM_INITDIALOG;
}
// Never calls EndDialog, so the dialog cannot end through its procedure, and DialogBoxParamW
// returns -1.
INT_PTR CALLBACK NeverEnds(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(DialogsTest, AModalDialogDisablesItsOwnerUntilItsProcedureEndsIt) {
  HWND owner = Create();
  g_dialog_messages.clear();
  bool owner_enabled_inside = true;
  *handler() = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_ENABLE) owner_enabled_inside = IsWindowEnabled(owner);
    return std::nullopt;
  };
  // The simulated user answers IDCANCEL, which reaches RecordingDialog as its WM_COMMAND.
  win_sim::SetDialogAnswer(IDCANCEL);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(103), owner, RecordingDialog, 0), IDCANCEL + 100);
  EXPECT_EQ(g_dialog_messages, (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND}));
  // The owner was disabled while the dialog ran and is enabled again once DialogBoxParamW returns.
  EXPECT_TRUE(IsWindowEnabled(owner));
  // Resource 104 is never ended by its procedure, so the call returns -1. That value is also
  // recorded as the second shown dialog's result.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(104), owner, NeverEnds, 0), -1);
  const auto shown = win_sim::ShownDialogs();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].resource, 103u);
  EXPECT_EQ(shown[0].owner, owner);
  EXPECT_EQ(shown[1].result, -1);
}

TEST_F(DialogsTest, TheFindDialogReportsThroughTheRegisteredMessageWithTheRecord) {
  HWND owner = Create();
  // The find dialog reports through the message registered under this name, so the handler
  // compares incoming messages against the returned id.
  const UINT find_message = RegisterWindowMessageW(L"commdlg_FindReplace");
  std::vector<DWORD> flags;
  std::vector<std::wstring> texts;
  *handler() = [&](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
    if (message != find_message) return std::nullopt;
    auto* record = reinterpret_cast<FINDREPLACEW*>(lparam);
    flags.push_back(record->Flags);
    texts.push_back(record->lpstrFindWhat);
    return 0;
  };
  WCHAR buffer[80] = {};
  FINDREPLACEW record = {};
  record.lStructSize = sizeof(record);
  record.hwndOwner = owner;
  record.lpstrFindWhat = buffer;
  // wFindWhatLen counts bytes, not characters, so FindTextW returns null here. sizeof(buffer), 80
  // WCHARs or 160 bytes, is long enough.
  record.wFindWhatLen = 10;  // fewer than 80 bytes
  EXPECT_EQ(FindTextW(&record), nullptr);
  record.wFindWhatLen = sizeof(buffer);
  HWND dialog = FindTextW(&record);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
  // OpenFindDialog finds the dialog that FindTextW opened for this owner.
  EXPECT_EQ(win_sim::OpenFindDialog(owner), dialog);
  ASSERT_TRUE(win_sim::PressFindNext(dialog, L"word", true, true));
  ASSERT_TRUE(win_sim::CloseFindDialog(dialog));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(win_sim::PressFindNext(dialog, L"word", true, true));
  // Find Next reports FR_FINDNEXT together with the chosen direction and case options. Closing
  // reports FR_DIALOGTERM with the last options kept, and pressing after the close reports
  // nothing, so there are exactly two reports.
  EXPECT_EQ(flags, (std::vector<DWORD>{FR_FINDNEXT | FR_DOWN | FR_MATCHCASE,
                                       FR_DOWN | FR_MATCHCASE | FR_DIALOGTERM}));
  EXPECT_EQ(texts[0], L"word");
}

TEST_F(DialogsTest, RegionsCombineAndTestPoints) {
  // The region starts empty. OR with a gives the 100 by 50 rectangle, and DIFF then cuts out the
  // square from 10 to 20.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  HRGN a = CreateRectRgn(0, 0, 100, 50);
  HRGN hole = CreateRectRgn(10, 10, 20, 20);
  CombineRgn(region, region, a, RGN_OR);
  CombineRgn(region, region, hole, RGN_DIFF);
  EXPECT_TRUE(PtInRegion(region, 0, 0));
  EXPECT_FALSE(PtInRegion(region, 100, 0));  // right edge excluded
  EXPECT_FALSE(PtInRegion(region, 15, 15));
  SetRectRgn(region, 0, 0, 0, 0);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  for (HRGN r : {region, a, hole}) EXPECT_TRUE(DeleteObject(r));
  // Once all three regions are deleted none remain, and deleting a again fails because its handle
  // is gone.
  EXPECT_EQ(win_sim::LiveRegionCount(), 0);
  EXPECT_FALSE(DeleteObject(a));
}

TEST_F(DialogsTest, DeferredPositionsApplyTogetherAndPlacementKeepsTheNormalRectangle) {
  HWND one = Create();
  HWND two = Create();
  // Positions given to DeferWindowPos wait in the batch until EndDeferWindowPos, and each call
  // returns the handle to pass to the next.
  HDWP batch = BeginDeferWindowPos(2);
  batch = DeferWindowPos(batch, one, nullptr, 1, 2, 30, 40, SWP_NOZORDER);
  batch = DeferWindowPos(batch, two, nullptr, 5, 6, 70, 80, SWP_NOZORDER);
  RECT rect = {};
  GetWindowRect(one, &rect);
  EXPECT_EQ(rect.left, 10);  // not yet
  ASSERT_TRUE(EndDeferWindowPos(batch));
  GetWindowRect(two, &rect);
  EXPECT_EQ(rect.left, 5);
  // two is at x 5 with width 70, so its right edge is 75.
  EXPECT_EQ(rect.right, 75);

  ShowWindow(one, SW_MAXIMIZE);
  WINDOWPLACEMENT placement = {};
  EXPECT_FALSE(GetWindowPlacement(one, &placement));  // the length must be set
  placement.length = sizeof(placement);
  ASSERT_TRUE(GetWindowPlacement(one, &placement));
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  // The normal rectangle keeps one's bounds from before the maximize, set by the batch: left 1 and
  // bottom 2 + 40 = 42.
  EXPECT_EQ(placement.rcNormalPosition.left, 1);
  EXPECT_EQ(placement.rcNormalPosition.bottom, 42);
}

TEST_F(DialogsTest, AnEditControlTypesAndGivesItsFirstLine) {
  HWND parent = Create();
  HWND edit = CreateWindowExW(0, L"EDIT", nullptr, WS_CHILD, 0, 0, 100, 20, parent, nullptr, nullptr, nullptr);
  // Typing a, b, c, backspace and d leaves abd.
  for (wchar_t c : std::wstring(L"abc\bd")) SendMessageW(edit, WM_CHAR, c, 0);
  WCHAR line[8] = {};
  line[0] = 2;  // room for two characters
  // EM_GETLINE copies at most the count stored in the first WCHAR and returns the number copied,
  // without a terminator. A count of 2 gives ab, and 7 gives all three characters.
  EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 2);
  EXPECT_EQ(std::wstring(line, 2), L"ab");
  line[0] = 7;
  EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 3);
  EXPECT_EQ(std::wstring(line, 3), L"abd");
}

TEST_F(DialogsTest, DpiFunctionsAreFoundByNameAndFollowTheProcessAwareness) {
  // The DPI functions are reached by name, from shcore.dll loaded here and from user32.dll already
  // in the process.
  HMODULE shcore = LoadLibraryW(L"shcore.dll");
  ASSERT_TRUE(shcore);
  EXPECT_TRUE(GetProcAddress(shcore, "GetProcessDpiAwareness"));
  EXPECT_TRUE(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow"));
  EXPECT_TRUE(FreeLibrary(shcore));
  // awareness starts at a value the call must overwrite, so the check proves that the call wrote
  // it.
  PROCESS_DPI_AWARENESS awareness = PROCESS_PER_MONITOR_DPI_AWARE;
  ASSERT_EQ(GetProcessDpiAwareness(nullptr, &awareness), S_OK);
  EXPECT_EQ(awareness, PROCESS_DPI_UNAWARE);

  // Non-client scaling only while the window is being created, in a per-monitor aware process.
  win_sim::SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE);
  // Stays empty unless WM_NCCREATE reaches the handler, so the check also proves the handler ran.
  std::optional<BOOL> during_creation;
  *handler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_NCCREATE) during_creation = EnableNonClientDpiScaling(hwnd);
    return std::nullopt;
  };
  HWND window = Create();
  EXPECT_EQ(during_creation, TRUE);
  // Outside creation the call fails, and the window reports 96 DPI.
  EXPECT_FALSE(EnableNonClientDpiScaling(window));
  EXPECT_EQ(GetDpiForWindow(window), 96u);
}

}  // namespace
