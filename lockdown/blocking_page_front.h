// The test's window stays in front while a blocking page (a blocked program, capture or the game
// bar) shows in it: the student sees the page, whichever other window of the program was in front.
#pragma once

#include <string>

#include "platform/cef/cef_callback.h"
#include "shell/root_window.h"

// Remembers `page` (its data address) as a blocking page about to show in the main root window.
// Only the few most recent are kept: the main frame shows one of them. Any thread.
void RememberBlockingPage(const std::string& page);
// True for an address remembered by RememberBlockingPage. Any thread.
bool IsBlockingPage(const std::string& url);

// Runs `task` now on the main loop's thread (or without a main loop), else posts it there: root
// windows are read on that thread, which the multi-threaded loop keeps apart from the engine's UI
// thread. A frame's own operations may be called on any thread.
void RunOnMainLoop(base::OnceClosure task);

// Activates the main root window (the test's, the run's first) and puts it first in the z-order;
// nothing once it has gone.
// Runs on the main loop's thread: called elsewhere, it runs there later.
void BringMainRootWindowToFront();
// The same, always posted to the main loop: for a caller inside a change of activation or a
// window's destruction, which would undo it. Nothing without a main loop.
void BringMainRootWindowToFrontLater();

// Main loop's thread, when `activated` became the active root window: while the main root window
// shows a blocking page, any other window of the program that comes forward is put behind it
// again, once the activation is over.
void KeepBlockingPageInFront(client::RootWindow* activated);
