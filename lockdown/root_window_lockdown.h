// Keeps every root window inside the lockdown, not only the main one: a window the system opens
// (a link opened in a new tab, the SSL information page, a pop-up) is top-most, covers the screen
// while single-window mode is on, and is excluded from screen capture in strict mode, from the
// moment it is made and on every mode change. Unlike the main window (the test's, the run's first),
// such a window has a close button, also once the test's window has gone: the student closes it
// and is back at the test, which comes in front. Main loop's thread.
#pragma once

#include <vector>

#include "platform/win/windows.h"

// The native windows of every open root window that has one, the main window first, with the
// windows each opened beside its own (a Views overlay browser popped out).
std::vector<HWND> GetRootWindowHandles();

// Puts a root window that was just made inside the lockdown. Nothing while the process has no
// screen manager (the lockdown start-up makes).
void LockDownNewRootWindow(HWND window);

// In single-window mode, gives a root window that was moved or sized off the screen it covers
// (another program's SetWindowPos, say) its form over the screen again. Nothing for a window in
// its place, a minimised or maximised one, out of single-window mode or without a screen manager.
void PutBackOverScreen(HWND window);

// A root window other than the main one has gone (main loop's thread): the main window comes in
// front, once the going window's destruction is over. Nothing when the main window went (the
// root-window manager then closes the others) or while the process has no screen manager.
void OnRootWindowGone(bool main_window);

// Excludes every root window from screen capture (or ends that). True when it was applied to all
// of them; false also when there is none.
bool SetRootWindowsCaptureAffinity(bool exclude);
