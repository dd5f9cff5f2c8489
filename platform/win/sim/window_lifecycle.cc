// Windows: creation and destruction in Windows' message order.
#include <algorithm>

#include "platform/win/sim/desktop.h"

namespace win_sim::internal {

namespace {

// Used for CW_USEDEFAULT: origin (100, 100) and size 1024 by 768.
constexpr RECT kDefaultRect{100, 100, 100 + 1024, 100 + 768};

// Popup and child styles keep their style as given; other windows get a caption and sibling
// clipping added.
bool IsPopupOrChild(DWORD style) { return (style & (WS_POPUP | WS_CHILD)) != 0; }

// The window and its descendants, parents before children, in creation order.
void CollectTreeLocked(HWND root, std::vector<HWND>* out) {
  // Pre-order collection: the root comes first, then each child's subtree in serial order,
  // whatever each window's life state.
  out->push_back(root);
  std::vector<Window*> children;
  for (const auto& [hwnd, window] : GetDesktop().windows) {
    if (window->parent == root) children.push_back(window.get());
  }
  std::sort(children.begin(), children.end(),
            [](const Window* a, const Window* b) { return a->serial < b->serial; });
  for (Window* child : children) CollectTreeLocked(child->hwnd, out);
}

// For each handle, this records a DestroyedWindow entry with the class name and leftover property
// names. It then removes the window's timers, its posted messages in every thread's queue, its
// z-order entry and any focus, active or foreground reference, and finally the window itself.
// Handles already gone are skipped.
void DropWindowsLocked(const std::vector<HWND>& hwnds) {
  auto& desktop = GetDesktop();
  for (HWND hwnd : hwnds) {
    Window* window = FindWindowLocked(hwnd);
    if (!window) continue;
    DestroyedWindow record{hwnd, window->window_class->name, {}};
    for (const auto& [name, data] : window->props) record.leftover_props.push_back(name);
    desktop.destroyed.push_back(record);
    std::erase_if(desktop.timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
    for (auto& [thread, queue] : desktop.queues) {
      // A queue that was full before the purge is passed to RefillKeptFullLocked after it has lost
      // this window's messages.
      const bool was_full = IsQueueFullLocked(queue);
      std::erase_if(queue.posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
      if (was_full) RefillKeptFullLocked(thread, queue);
    }
    std::erase(desktop.z_order, hwnd);
    if (desktop.focus == hwnd) desktop.focus = nullptr;
    if (desktop.active == hwnd) desktop.active = nullptr;
    if (desktop.foreground == hwnd) desktop.foreground = nullptr;
    desktop.windows.erase(hwnd);
  }
}

}  // namespace

// Follows parent links upward and stops at a parent handle that no longer resolves. An unknown
// handle gives null.
HWND RootOfLocked(HWND hwnd) {
  Window* window = FindWindowLocked(hwnd);
  while (window && window->parent) {
    Window* parent = FindWindowLocked(window->parent);
    if (!parent) break;
    window = parent;
  }
  return window ? window->hwnd : nullptr;
}

// Each call advances next_handle by 0x12, so successive calls return distinct handles.
HWND NewHandleLocked() {
  auto& desktop = GetDesktop();
  HWND hwnd = reinterpret_cast<HWND>(desktop.next_handle);
  desktop.next_handle += 0x12;
  return hwnd;
}

}  // namespace win_sim::internal

using namespace win_sim::internal;



// Validation, registration in the window map and z-order placement happen under the lock. The lock
// is released before WM_GETMINMAXINFO (top-level only), WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE
// are sent. The window then becomes kAlive and receives WM_SIZE and WM_MOVE, and is shown if
// WS_VISIBLE was asked for. Procedures therefore run unlocked and may call back into these
// functions.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  // Class atoms are rejected; only class names given as strings are looked up.
  if (!class_name || IS_INTRESOURCE(class_name)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto& desktop = GetDesktop();
  HWND hwnd;
  CREATESTRUCTW create{};
  {
    std::lock_guard<std::mutex> lock(desktop.mutex);
    auto window_class = FindClassLocked(class_name, instance);
    if (!window_class) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // HWND_MESSAGE makes a message-only window, which gets neither a parent nor an owner.
    const bool message_only = parent == HWND_MESSAGE;
    Window* parent_window = nullptr;
    if (parent && !message_only) {
      parent_window = FindWindowLocked(parent);
      // A child cannot outlive its parent: none is made under a parent whose destruction has
      // begun (here or on another thread), which would no longer take it along.
      if (!parent_window || ((style & WS_CHILD) && parent_window->life == Lifecycle::kDestroying)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    if ((style & WS_CHILD) && !parent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    auto window = std::make_unique<Window>();
    window->hwnd = hwnd = NewHandleLocked();
    window->window_class = window_class;
    window->proc = window_class->info.lpfnWndProc;
    // Overlapped windows always have a caption and clip their siblings.
    window->style = IsPopupOrChild(style) ? style : (style | WS_CAPTION | WS_CLIPSIBLINGS);
    // WS_VISIBLE is never stored; the window becomes visible only through ShowAfterCreate below.
    window->style &= ~WS_VISIBLE;
    window->ex_style = ex_style;
    window->title = window_name ? window_name : L"";
    window->message_only = message_only;
    window->instance = instance;
    window->menu = menu;
    // The extra bytes are zero-filled and sized by the class's cbWndExtra; they back the offsets
    // used by Get/SetWindowLongPtrW.
    window->extra.assign(static_cast<size_t>(window_class->info.cbWndExtra), 0);
    window->thread_id = GetCurrentThreadId();
    QueueLocked(window->thread_id);  // a thread that makes a window has a message queue
    window->process_id = GetCurrentProcessId();
    // The serial records creation order, which enumeration and destruction sort by.
    window->serial = desktop.next_serial++;
    if (style & WS_CHILD) {
      window->parent = parent;
    } else if (parent_window) {
      // Without WS_CHILD, a parent argument becomes the owner, lifted to its root. Passing a child
      // C of top-level window T makes T the owner.
      window->owner = RootOfLocked(parent);  // a top-level window is owned by a top-level window
    }
    // x and y replace the default origin, and width and height set the size; y and height are read
    // only alongside x and width. For example, x = CW_USEDEFAULT with 300 by 200 gives {100, 100,
    // 400, 300}.
    RECT rect = kDefaultRect;
    if (x != CW_USEDEFAULT) {
      rect.left = x;
      rect.top = y;
    }
    if (width != CW_USEDEFAULT) {
      rect.right = rect.left + width;
      rect.bottom = rect.top + height;
    } else {
      rect.right = rect.left + (kDefaultRect.right - kDefaultRect.left);
      rect.bottom = rect.top + (kDefaultRect.bottom - kDefaultRect.top);
    }
    // A message-only window sits at (0, 0), and default sizes become 0.
    if (message_only) rect = RECT{0, 0, width == CW_USEDEFAULT ? 0 : width, height == CW_USEDEFAULT ? 0 : height};
    // Child coordinates are given relative to the parent's client area but stored in screen
    // coordinates.
    if (window->parent) {
      RECT client = ClientRectOf(*parent_window);
      rect.left += client.left;
      rect.right += client.left;
      rect.top += client.top;
      rect.bottom += client.top;
    }
    window->rect = window->restore_rect = rect;
    Window* raw = window.get();
    desktop.windows.emplace(hwnd, std::move(window));
    // Only top-level windows join z_order, and WS_EX_TOPMOST chooses the topmost band.
    if (IsTopLevel(*raw)) PlaceInZOrderLocked(raw, (ex_style & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);

    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.x = x;
    create.y = y;
    create.cx = width;
    create.cy = height;
    create.style = static_cast<LONG>(style);
    create.lpszName = window_name;
    create.lpszClass = class_name;
    create.dwExStyle = ex_style;
  }
  // create lives in this stack frame; its pointer is valid only for the procedure calls in this
  // function.
  const LPARAM create_param = reinterpret_cast<LPARAM>(&create);

  // WM_GETMINMAXINFO gets fixed values for the 1920 by 1080 monitor, and the procedure's answer is
  // not read back.
  if (!(style & WS_CHILD)) {
    MINMAXINFO info{};
    info.ptMaxSize = POINT{1920, 1080};
    info.ptMaxTrackSize = POINT{1920 + 16, 1080 + 16};
    info.ptMinTrackSize = POINT{136, 39};
    CallProcedure(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  }
  // A zero reply aborts creation. The window receives WM_NCDESTROY without WM_DESTROY and is
  // dropped directly rather than through DestroyWindow.
  if (!CallProcedure(hwnd, WM_NCCREATE, 0, create_param)) {
    CallProcedure(hwnd, WM_NCDESTROY, 0, 0);
    std::lock_guard<std::mutex> lock(desktop.mutex);
    DropWindowsLocked({hwnd});
    return nullptr;
  }
  RECT rect;
  {
    std::lock_guard<std::mutex> lock(desktop.mutex);
    Window* window = FindWindowLocked(hwnd);
    // The window procedure may have destroyed the window during WM_NCCREATE.
    if (!window) return nullptr;  // destroyed by its own procedure
    rect = window->rect;
  }
  // WM_NCCALCSIZE works on a copy, so its result does not change the stored rectangle.
  CallProcedure(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
  // A reply of -1 goes through DestroyWindow, so the window still receives WM_DESTROY and
  // WM_NCDESTROY.
  if (CallProcedure(hwnd, WM_CREATE, 0, create_param) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  RECT client;
  POINT origin;
  {
    std::lock_guard<std::mutex> lock(desktop.mutex);
    Window* window = FindWindowLocked(hwnd);
    if (!window) return nullptr;
    // Only from here is the window kAlive and visible to enumeration.
    window->life = Lifecycle::kAlive;
    client = ClientRectOf(*window);
    origin = POINT{client.left, client.top};
    // WM_MOVE carries the client origin relative to the parent's client area for children, and in
    // screen coordinates otherwise.
    if (window->parent) {
      RECT parent_client = ClientRectOf(*FindWindowLocked(window->parent));
      origin.x -= parent_client.left;
      origin.y -= parent_client.top;
    }
  }
  CallProcedure(hwnd, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(client.right - client.left, client.bottom - client.top));
  CallProcedure(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (style & WS_VISIBLE) {
    ShowAfterCreate(hwnd);
  }
  // Showing runs procedures that may destroy the window, in which case null is returned.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Only the creating thread may destroy a window. Owned windows are destroyed first, newest first.
// The window is then hidden, its whole tree is marked kDestroying, WM_DESTROY goes down the tree
// and WM_NCDESTROY comes back up. The tree is dropped and AfterDestroy runs last.
BOOL DestroyWindow(HWND hwnd) {
  auto& desktop = GetDesktop();
  std::vector<HWND> owned;
  bool was_active = false;
  bool visible = false;
  {
    std::lock_guard<std::mutex> lock(desktop.mutex);
    Window* window = FindWindowLocked(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (window->thread_id != GetCurrentThreadId()) {  // another thread's or process's window
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A nested call during destruction returns TRUE without repeating any step, for example
    // DestroyWindow called from the window's own WM_DESTROY.
    if (window->life == Lifecycle::kDestroying) return TRUE;
    // Marked before the lock is released, so CreateWindowExW refuses new children under this
    // window from now on.
    window->life = Lifecycle::kDestroying;
    visible = window->visible;
    was_active = desktop.active == hwnd;
    std::vector<Window*> owned_windows;
    for (const auto& [other, w] : desktop.windows) {
      if (w->owner == hwnd) owned_windows.push_back(w.get());
    }
    // Descending serial puts the newest owned window first.
    std::sort(owned_windows.begin(), owned_windows.end(),
              [](const Window* a, const Window* b) { return a->serial > b->serial; });
    for (Window* w : owned_windows) owned.push_back(w->hwnd);
  }
  // Owned windows go first, newest first.
  for (HWND other : owned) DestroyWindow(other);
  if (visible) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  std::vector<HWND> tree;
  {
    std::lock_guard<std::mutex> lock(desktop.mutex);
    // The tree is collected only after owned windows are gone and the window is hidden, so
    // children made in between are included.
    CollectTreeLocked(hwnd, &tree);
    for (HWND member : tree) {
      if (Window* w = FindWindowLocked(member)) w->life = Lifecycle::kDestroying;
    }
  }
  // WM_DESTROY from the window down to its children, WM_NCDESTROY from the children up.
  for (HWND member : tree) CallProcedure(member, WM_DESTROY, 0, 0);
  // Reverse pre-order, so every child gets WM_NCDESTROY before its parent.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) CallProcedure(*it, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard<std::mutex> lock(desktop.mutex);
    DropWindowsLocked(tree);
  }
  // was_active was captured at the start, before hiding and before DropWindowsLocked cleared
  // desktop.active.
  AfterDestroy(hwnd, was_active);
  return TRUE;
}

