// The system's own generated pages (network-error page, blocked-process page and the like):
// remembered when the system makes one, never refused by the address checks. Only the 16 most
// recent are remembered, so that memory stays flat however many pages are made; an older one is
// refused like any address, unless a frame still shows it: a page on screen stays the system's
// own until its frame shows something else or its browser closes. Any thread.
#pragma once

#include <string>

namespace client {

void RememberSystemPage(const std::string& url);
// True for a remembered "data:" address, or one that a frame still shows.
bool IsSystemPage(const std::string& url);

// A frame of a browser committed `url`. When it is one of the system's pages, the frame now shows
// it and it stays remembered while it does; anything else ends what the frame showed. A main
// frame's commit also ends what the browser's sub-frames showed (they belonged to the document it
// replaces).
void SetShownPage(int browser_id, const std::string& frame_id, bool main_frame,
                  const std::string& url);
// The browser closed: its frames show nothing more.
void ForgetShownPages(int browser_id);

}  // namespace client
