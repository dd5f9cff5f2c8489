// The simulated machine's processes, version blocks, window enumeration, cloaking and UI
// Automation, as Windows documents them.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win/dwmapi.h"
#include "platform/win/errhandlingapi.h"
#include "platform/win/handleapi.h"
#include "platform/win/objbase.h"
#include "platform/win/process_query.h"
#include "platform/win/sim/process_sim.h"
#include "platform/win/sim/process_table_sim.h"
#include "platform/win/sim/ui_automation_sim.h"
#include "platform/win/sim/version_info_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/window_enum_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/uiautomation.h"
#include "platform/win/winerror.h"
#include "platform/win/winuser.h"
#include "platform/win/winuser_enum.h"
#include "platform/win/winver.h"

namespace {

// Resetting the simulation both before and after each test keeps processes, windows, handles and
// automation elements from one test out of the next.
class ProcessSimTest : public ::testing::Test {
 protected:
  void SetUp() override { win_sim::Reset(); }
  void TearDown() override { win_sim::Reset(); }
};

// The image path is 3 + 280 + 6 = 289 characters, longer than MAX_PATH (260), so a MAX_PATH buffer
// must be refused while a 1024-character one succeeds.
TEST_F(ProcessSimTest, OpenProcessAndImagePaths) {
  const std::wstring long_path = L"C:\\" + std::wstring(280, L'x') + L"\\a.exe";
  win_sim::AddProcess({5, L"a.exe", long_path, true, 0});
  win_sim::AddProcess({6, L"b.exe", L"C:\\b.exe", false, 0});

  // Process 6 was added with its fourth field false, and the assertions show that makes
  // OpenProcess fail with access denied; an id never added, 77, fails with invalid parameter
  // instead.
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 6), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 77), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 5);
  ASSERT_NE(process, nullptr);
  WCHAR small[MAX_PATH];
  DWORD size = MAX_PATH;
  EXPECT_FALSE(QueryFullProcessImageNameW(process, 0, small, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<WCHAR> big(1024);
  size = 1024;
  ASSERT_TRUE(QueryFullProcessImageNameW(process, 0, big.data(), &size));
  // On success size is rewritten to the characters written; building the string from exactly that
  // count and matching long_path shows no terminator is counted.
  EXPECT_EQ(std::wstring(big.data(), size), long_path);

  // Ending the process stops new opens, but the handle taken before still reads the path, and the
  // open-handle count drops to zero only after CloseHandle.
  win_sim::EndProcess(5);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 5), nullptr);
  size = 1024;
  EXPECT_TRUE(QueryFullProcessImageNameW(process, 0, big.data(), &size))
      << "an open handle keeps the ended process readable";
  EXPECT_EQ(win_sim::OpenHandleCount(), 1);
  EXPECT_TRUE(CloseHandle(process));
  EXPECT_EQ(win_sim::OpenHandleCount(), 0);
}

TEST_F(ProcessSimTest, VersionBlocks) {
  win_sim::FileVersionInfo info;
  // Two translations are registered; string tables are keyed by language and code page in hex, one
  // key in upper case and one in lower case, the second with an empty description.
  info.translations = {{0x0409, 0x04B0}, {0x0407, 0x04E4}};
  info.string_tables[L"040904B0"][L"FileDescription"] = L"Editor";
  info.string_tables[L"040704e4"][L"FileDescription"] = L"";
  win_sim::SetFileVersionInfo(L"C:\\Apps\\Edit.exe", info);

  DWORD handle = 1;
  // The registered path has capitals and the lower-case query still finds it, so path lookup
  // ignores case; an unregistered file reports size 0, and the handle argument is set to zero.
  EXPECT_EQ(GetFileVersionInfoSizeW(L"C:\\apps\\none.exe", &handle), 0u);
  const DWORD size = GetFileVersionInfoSizeW(L"c:\\apps\\edit.exe", &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  // A buffer one byte smaller than the reported size is refused.
  EXPECT_FALSE(GetFileVersionInfoW(L"C:\\Apps\\Edit.exe", 0, size - 1, block.data()));
  ASSERT_TRUE(GetFileVersionInfoW(L"C:\\Apps\\Edit.exe", 0, size, block.data()));

  LPVOID value = nullptr;
  UINT length = 0;
  // The translation value is the raw array of WORD pairs: 2 pairs × 2 WORDs × 2 bytes = 8, and
  // index 2 is the language of the second pair.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 8u);
  EXPECT_EQ(static_cast<WORD*>(value)[2], 0x0407);
  // The table was stored as 040904B0 and is queried in lower case, so the sub-block lookup also
  // ignores case; length 7 is the six characters of Editor plus its terminator.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\FileDescription", &value,
                             &length));
  EXPECT_EQ(length, 7u) << "characters with the terminating zero";
  EXPECT_EQ(std::wstring(static_cast<WCHAR*>(value)), L"Editor");
  // An empty stored string is still found, with length 0, while a name absent from the table makes
  // the query fail.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040704e4\\FileDescription", &value,
                             &length));
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\ProductName", &value,
                              &length));
}

// Appends each window the enumeration reports to the vector passed through the LPARAM and returns
// TRUE so enumeration goes on.
BOOL CALLBACK Collect(HWND hwnd, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

TEST_F(ProcessSimTest, WindowEnumerationAndCloaking) {
  win_sim::ForeignWindow shape;
  shape.process_id = 12;
  HWND back = win_sim::CreateForeignWindow(shape);
  HWND front = win_sim::CreateForeignWindow(shape);
  HWND child = win_sim::CreateForeignChildWindow(back, shape);
  HWND grandchild = win_sim::CreateForeignChildWindow(child, shape);
  HWND second_child = win_sim::CreateForeignChildWindow(back, shape);

  // EnumWindows lists only top-level windows, and the later-created window is expected ahead of
  // the earlier one.
  std::vector<HWND> top;
  EXPECT_TRUE(EnumWindows(&Collect, reinterpret_cast<LPARAM>(&top)));
  const auto front_at = std::find(top.begin(), top.end(), front);
  const auto back_at = std::find(top.begin(), top.end(), back);
  ASSERT_NE(front_at, top.end());
  EXPECT_LT(front_at, back_at) << "front first";
  EXPECT_EQ(std::find(top.begin(), top.end(), child), top.end()) << "no child windows";

  // Descendants come depth first: the grandchild follows its parent before the second direct child
  // of back.
  std::vector<HWND> children;
  EnumChildWindows(back, &Collect, reinterpret_cast<LPARAM>(&children));
  EXPECT_EQ(children, (std::vector<HWND>{child, grandchild, second_child}));
  EXPECT_EQ(GetParent(child), back);

  // Seeding 7 shows the attribute call really overwrites the value with 0 for an uncloaked window.
  DWORD cloaked = 7;
  ASSERT_EQ(DwmGetWindowAttribute(front, DWMWA_CLOAKED, &cloaked, sizeof(cloaked)), S_OK);
  EXPECT_EQ(cloaked, 0u);
  win_sim::SetWindowCloaked(front, 2);
  ASSERT_EQ(DwmGetWindowAttribute(front, DWMWA_CLOAKED, &cloaked, sizeof(cloaked)), S_OK);
  EXPECT_EQ(cloaked, 2u);
  // From here DwmGetWindowAttribute returns the injected failure code instead of reading the
  // window.
  win_sim::FailDwmGetWindowAttribute(E_FAIL);
  EXPECT_EQ(DwmGetWindowAttribute(front, DWMWA_CLOAKED, &cloaked, sizeof(cloaked)), E_FAIL);

  // Ending process 12 destroys its windows, nested children included.
  win_sim::EndProcess(12);
  EXPECT_FALSE(IsWindow(back));
  EXPECT_FALSE(IsWindow(grandchild));
}

TEST_F(ProcessSimTest, UiAutomationTreeAndConditions) {
  win_sim::AddAutomationElement({3, RECT{0, 0, 10, 10}, true, {{4, RECT{0, 0, 5, 5}, false, {}}}});
  win_sim::AddAutomationElement({4, RECT{0, 0, 9, 9}, false, {}});

  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  IUIAutomation* automation = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                             reinterpret_cast<void**>(&automation)),
            S_OK);
  IUIAutomationElement* root = nullptr;
  ASSERT_EQ(automation->GetRootElement(&root), S_OK);
  // A VT_I4 value is accepted for the process id property, while the VT_BOOL value is rejected for
  // it with E_INVALIDARG yet accepted for IsOffscreen.
  VARIANT id{};
  id.vt = VT_I4;
  id.lVal = 4;
  VARIANT visible{};
  visible.vt = VT_BOOL;
  visible.boolVal = VARIANT_FALSE;
  IUIAutomationCondition* by_id = nullptr;
  IUIAutomationCondition* not_offscreen = nullptr;
  IUIAutomationCondition* both = nullptr;
  ASSERT_EQ(automation->CreatePropertyCondition(UIA_ProcessIdPropertyId, id, &by_id), S_OK);
  EXPECT_EQ(automation->CreatePropertyCondition(UIA_ProcessIdPropertyId, visible, &both),
            E_INVALIDARG);
  ASSERT_EQ(automation->CreatePropertyCondition(UIA_IsOffscreenPropertyId, visible,
                                                &not_offscreen),
            S_OK);
  ASSERT_EQ(automation->CreateAndCondition(by_id, not_offscreen, &both), S_OK);

  IUIAutomationElementArray* all = nullptr;
  // The nested process-4 element is matched although its parent fails the condition, so descendant
  // search does not stop at a non-matching parent; results come in tree order.
  ASSERT_EQ(root->FindAll(TreeScope_Descendants, both, &all), S_OK);
  int length = 0;
  ASSERT_EQ(all->get_Length(&length), S_OK);
  ASSERT_EQ(length, 2) << "the nested element and the second top element";
  IUIAutomationElement* first = nullptr;
  ASSERT_EQ(all->GetElement(0, &first), S_OK);
  RECT rect{};
  ASSERT_EQ(first->get_CurrentBoundingRectangle(&rect), S_OK);
  EXPECT_EQ(rect.right, 5) << "tree order: the nested element first";

  // Ending the process makes an element already fetched for it report UIA_E_ELEMENTNOTAVAILABLE.
  win_sim::EndProcess(4);
  int pid = 0;
  EXPECT_EQ(first->get_CurrentProcessId(&pid), UIA_E_ELEMENTNOTAVAILABLE);

  // Every interface obtained is released before CoUninitialize so the outstanding reference count
  // can reach zero; each FindAll is recorded with its condition as text.
  for (IUnknown* object : std::initializer_list<IUnknown*>{first, all, both, not_offscreen, by_id,
                                                            root, automation}) {
    object->Release();
  }
  CoUninitialize();
  EXPECT_EQ(win_sim::OutstandingUiaReferences(), 0);
  EXPECT_EQ(win_sim::UiaSearches(),
            std::vector<std::string>{"FindAll (ProcessId=4 AND IsOffscreen=false)"});
}

}  // namespace
