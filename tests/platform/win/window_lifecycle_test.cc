/*
 * Tests the simulated window lifecycle: the message order of creation and destruction, creation
 * refused by the procedure, user data and subclassing, owned windows, class registration per
 * module, message-only windows, window properties, geometry, maximize, restore and close through
 * DefWindowProcW, and Reset. Checks read win_sim's logs: MessagesOf lists one window's messages,
 * and ProcedureCalls is the shared log that CallsSince slices from an index taken before the
 * action.
 */
#include <string>
#include <vector>

#include "tests/platform/win/window_fixture.h"

namespace {

using win_sim::MessageRecord;

// Pairs each procedure call from index start onward with its window, so a test sees only what its
// own action caused.
std::vector<std::pair<HWND, UINT>> CallsSince(size_t start) {
  std::vector<std::pair<HWND, UINT>> calls;
  auto all = win_sim::ProcedureCalls();
  for (size_t i = start; i < all.size(); ++i) calls.emplace_back(all[i].hwnd, all[i].message);
  return calls;
}

using WindowLifecycleTest = WindowTest;

TEST_F(WindowLifecycleTest, CreationAndDestructionFollowWindowsMessageOrder) {
  HWND top = Create(WS_OVERLAPPEDWINDOW);
  ASSERT_NE(top, nullptr);
  // Only the top-level window gets WM_GETMINMAXINFO first. The child's list begins at WM_NCCREATE.
  EXPECT_EQ(win_sim::MessagesOf(top),
            (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE,
                               WM_MOVE}));
  HWND child = Create(WS_CHILD, top);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(win_sim::MessagesOf(child),
            (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
  HWND grandchild = Create(WS_CHILD, child);

  size_t start = win_sim::ProcedureCalls().size();
  ASSERT_TRUE(DestroyWindow(top));
  // WM_DESTROY from the window down, WM_NCDESTROY from the deepest child up.
  EXPECT_EQ(CallsSince(start),
            (std::vector<std::pair<HWND, UINT>>{{top, WM_DESTROY},
                                                {child, WM_DESTROY},
                                                {grandchild, WM_DESTROY},
                                                {grandchild, WM_NCDESTROY},
                                                {child, WM_NCDESTROY},
                                                {top, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  SetLastError(0);
  // A second destroy of the same handle fails with ERROR_INVALID_WINDOW_HANDLE.
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// A child cannot outlive its parent: one asked for while the parent is being destroyed (here from
// the parent's WM_DESTROY; the engine's thread may ask at any moment) is not left behind.
TEST_F(WindowLifecycleTest, NoChildOutlivesAParentThatIsBeingDestroyed) {
  HWND top = Create(WS_OVERLAPPEDWINDOW);
  HWND late_child = nullptr;
  *handler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == top && message == WM_DESTROY) late_child = Create(WS_CHILD, top);
    return std::nullopt;
  };
  ASSERT_TRUE(DestroyWindow(top));
  // Either creating the child fails or the child is destroyed with its parent. In both cases
  // IsWindow is false.
  EXPECT_FALSE(IsWindow(late_child));
}

TEST_F(WindowLifecycleTest, VisibleWindowIsShownAndActivatedAfterCreation) {
  HWND hwnd = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  auto messages = win_sim::MessagesOf(hwnd);
  std::vector<UINT> expected{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE,
                             WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED};
  ASSERT_GE(messages.size(), expected.size());
  // Only the first nine messages are compared, so messages that follow, such as those from
  // activation, do not matter.
  EXPECT_EQ(std::vector<UINT>(messages.begin(), messages.begin() + 9), expected);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetActiveWindow(), hwnd);
  EXPECT_EQ(GetFocus(), hwnd);
}

TEST_F(WindowLifecycleTest, UserDataSetDuringCreationAndSubclassing) {
  int owner_object = 0;
  *handler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      // A return of 0 could mean a previous value of 0 or a failure. Clearing the last error first
      // lets the check below tell the two apart.
      SetLastError(0);
      EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                  reinterpret_cast<LONG_PTR>(create->lpCreateParams)),
                0);
      EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
      EXPECT_EQ(std::wstring(create->lpszClass), L"TestWindow");
    }
    return std::nullopt;
  };
  HWND hwnd = Create(WS_OVERLAPPEDWINDOW, nullptr, 0, &owner_object);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&owner_object));

  // Static, because only a lambda without captures converts to WNDPROC.
  static std::vector<UINT> subclassed;
  subclassed.clear();
  WNDPROC replacement = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    subclassed.push_back(m);
    return DefWindowProcW(h, m, w, l);
  };
  // Setting GWLP_WNDPROC returns the previous procedure. Messages sent after that reach only the
  // replacement.
  auto old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replacement)));
  EXPECT_EQ(old, &WindowTest::Procedure);
  SendMessageW(hwnd, WM_USER + 7, 0, 0);
  EXPECT_EQ(subclassed, std::vector<UINT>{WM_USER + 7});

  SetLastError(0);
  EXPECT_EQ(SetWindowLongPtrW(reinterpret_cast<HWND>(0x1234), GWLP_USERDATA, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowLifecycleTest, ProcedureCanRefuseCreation) {
  struct Case {
    UINT refusing_message;
    LRESULT refusal;
    std::vector<UINT> received;
  };
  // If WM_NCCREATE returns FALSE, the window gets no WM_NCCALCSIZE or WM_CREATE, only
  // WM_NCDESTROY. If WM_CREATE returns -1, WM_DESTROY and then WM_NCDESTROY follow.
  const Case cases[] = {
      {WM_NCCREATE, FALSE, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCDESTROY}},
      {WM_CREATE, -1,
       {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const auto& c : cases) {
    win_sim::ClearMessageLog();
    HWND created = nullptr;
    *handler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // Create returns nullptr on refusal, so the handle is taken from the procedure's calls.
      created = hwnd;
      if (message == c.refusing_message) return c.refusal;
      return std::nullopt;
    };
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(win_sim::MessagesOf(created), c.received);
    EXPECT_FALSE(IsWindow(created));
  }
}

TEST_F(WindowLifecycleTest, OwnedWindowsAreDestroyedBeforeTheirOwner) {
  HWND owner = Create(WS_OVERLAPPEDWINDOW);
  // With WS_POPUP the parent argument becomes the owner, and GA_PARENT gives nullptr.
  HWND owned = Create(WS_POPUP, owner);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner);  // a pop-up's parent is its owner
  EXPECT_EQ(GetAncestor(owned, GA_PARENT), nullptr);
  size_t start = win_sim::ProcedureCalls().size();
  DestroyWindow(owner);
  auto calls = CallsSince(start);
  auto owned_nc = std::find(calls.begin(), calls.end(), std::make_pair(owned, WM_NCDESTROY));
  auto owner_destroy = std::find(calls.begin(), calls.end(), std::make_pair(owner, WM_DESTROY));
  ASSERT_NE(owned_nc, calls.end());
  ASSERT_NE(owner_destroy, calls.end());
  // The owned window is fully destroyed, up to WM_NCDESTROY, before its owner receives WM_DESTROY.
  EXPECT_LT(owned_nc, owner_destroy);
}

TEST_F(WindowLifecycleTest, ClassRegistration) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"testwindow";  // names compare without case
  SetLastError(0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  // Another module may register the same name; windows find the class of their own module.
  HMODULE library = win_sim::LibraryModule();
  wc.hInstance = library;
  EXPECT_NE(RegisterClassExW(&wc), 0);
  HWND from_library = CreateWindowExW(0, L"TestWindow", L"", 0, 0, 0, 1, 1, nullptr, nullptr,
                                      library, nullptr);
  ASSERT_NE(from_library, nullptr);
  // The window gets the library's class, whose procedure is DefWindowProcW, not the fixture's
  // class.
  EXPECT_EQ(GetWindowLongPtrW(from_library, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&DefWindowProcW));

  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

  // A class cannot be unregistered while one of its windows exists. Once unregistered, a second
  // try reports ERROR_CLASS_DOES_NOT_EXIST.
  EXPECT_FALSE(UnregisterClassW(L"TestWindow", library));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(from_library);
  EXPECT_TRUE(UnregisterClassW(L"TestWindow", library));
  EXPECT_FALSE(UnregisterClassW(L"TestWindow", library));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

  // RegisterClassExW rejects a structure whose cbSize is 0.
  wc.cbSize = 0;
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WindowLifecycleTest, MessageOnlyWindowsAreNotOnTheDesktop) {
  HWND message_only = CreateWindowExW(0, L"TestWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                                      HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(message_only, nullptr);
  HWND top = Create(WS_OVERLAPPEDWINDOW);
  auto info = win_sim::GetWindowInfo(message_only);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->message_only);
  // Behind the shell's top-most task bar and Start button.
  EXPECT_EQ(win_sim::ZOrder(),
            (std::vector<HWND>{win_sim::StartButton(), win_sim::TaskBar(), top}));
  // FindWindowW skips the message-only window and finds the top-level one.
  EXPECT_EQ(FindWindowW(L"TestWindow", nullptr), top);
  RECT client;
  ASSERT_TRUE(GetClientRect(message_only, &client));
  // The message-only window was created 0 by 0, so its client rectangle has no width.
  EXPECT_EQ(client.right, 0);
}

TEST_F(WindowLifecycleTest, PropertiesAndLeftovers) {
  HWND hwnd = Create();
  int a = 0, b = 0;
  ASSERT_TRUE(SetPropW(hwnd, L"Owner", &a));
  ASSERT_TRUE(SetPropW(hwnd, L"Other", &b));
  EXPECT_EQ(GetPropW(hwnd, L"OWNER"), &a);
  ASSERT_TRUE(SetPropW(hwnd, L"owner", &b));  // replaces, names compare without case
  EXPECT_EQ(GetPropW(hwnd, L"Owner"), &b);
  EXPECT_EQ(RemovePropW(hwnd, L"Owner"), &b);
  EXPECT_EQ(GetPropW(hwnd, L"Owner"), nullptr);
  EXPECT_EQ(RemovePropW(hwnd, L"Owner"), nullptr);
  DestroyWindow(hwnd);
  auto destroyed = win_sim::DestroyedWindows();
  ASSERT_EQ(destroyed.size(), 1u);
  // Properties still on a window when it is destroyed are recorded for it. Only "Other" was never
  // removed.
  EXPECT_EQ(destroyed[0].leftover_props, std::vector<std::wstring>{L"Other"});
}

TEST_F(WindowLifecycleTest, GeometryOfFramesAndChildren) {
  HWND top = Create(WS_OVERLAPPEDWINDOW);
  RECT window, client;
  GetWindowRect(top, &window);
  GetClientRect(top, &client);
  EXPECT_EQ(window.left, 10);
  EXPECT_EQ(window.right - window.left, 300);
  // AdjustWindowRectEx turns the client size back into the window size.
  RECT adjusted = client;
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(adjusted.right - adjusted.left, 300);
  EXPECT_EQ(adjusted.bottom - adjusted.top, 200);

  HWND child = CreateWindowExW(0, L"TestWindow", L"", WS_CHILD, 5, 6, 50, 40, top, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  RECT child_rect;
  GetWindowRect(child, &child_rect);
  // A child's coordinates are relative to its parent's client origin: 5,6 from that origin.
  EXPECT_EQ(child_rect.left, origin.x + 5);
  EXPECT_EQ(child_rect.top, origin.y + 6);

  ASSERT_TRUE(MoveWindow(top, 100, 100, 400, 300, TRUE));
  GetWindowRect(child, &child_rect);
  GetWindowRect(top, &window);
  // After the move the right edge is 100 + 400 = 500.
  EXPECT_EQ(window.right, 500);
}

TEST_F(WindowLifecycleTest, MaximizeRestoreAndCloseThroughDefWindowProc) {
  HWND hwnd = Create(WS_OVERLAPPEDWINDOW);
  // ShowWindow returns whether the window was visible before, and the window was created without
  // WS_VISIBLE.
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWMAXIMIZED));
  RECT rect;
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 1920);
  EXPECT_EQ(rect.bottom, 1040);  // the work area leaves the task bar free
  EXPECT_TRUE(IsZoomed(hwnd));
  EXPECT_TRUE(ShowWindow(hwnd, SW_RESTORE));
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right, 310);
  EXPECT_EQ(win_sim::GetWindowInfo(hwnd)->show_command, SW_RESTORE);

  win_sim::ClearMessageLog();
  // DefWindowProcW turns SC_CLOSE into WM_CLOSE, and WM_CLOSE destroys the window.
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  std::vector<UINT> defaults;
  for (const auto& call : win_sim::DefWindowProcCalls()) defaults.push_back(call.message);
  ASSERT_GE(defaults.size(), 2u);
  EXPECT_EQ(defaults[0], WM_SYSCOMMAND);
  EXPECT_EQ(defaults[1], WM_CLOSE);
}

TEST_F(WindowLifecycleTest, ResetForgetsWindowsAndClasses) {
  HWND hwnd = Create();
  win_sim::Reset();
  EXPECT_FALSE(IsWindow(hwnd));
  std::vector<HWND> left;
  for (const auto& info : win_sim::AllWindows()) left.push_back(info.hwnd);
  // Only the shell's task bar and Start button survive Reset.
  EXPECT_EQ(left, (std::vector<HWND>{win_sim::TaskBar(), win_sim::StartButton()}));
  SetLastError(0);
  // Reset also forgets the fixture's class, so creating a window fails with
  // ERROR_CANNOT_FIND_WND_CLASS.
  EXPECT_EQ(Create(), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

}  // namespace
