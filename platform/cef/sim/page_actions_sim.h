// What a page or its user does that opens or moves between pages, raised as the engine raises it
// (UI thread; tests call these from any thread, they run on the UI thread). Pop-ups the client lets
// the engine open are recorded; the stand-in makes no browser for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cef/cef_handler_types.h"

namespace cef_sim {

// Back and forward: the history entry's own transition with TT_FORWARD_BACK_FLAG, through
// OnBeforeBrowse like any navigation. False when there is no such entry.
bool GoBack(int browser_id);
bool GoForward(int browser_id);
// The main frame's history: addresses of the committed entries and the current index.
std::vector<std::string> HistoryUrls(int browser_id);
int HistoryIndex(int browser_id);

// A click on the link `element_id` (an element with "href") of the committed page. EVENTFLAG_*
// bits: Ctrl or the middle button ask for a background tab (with Shift a foreground tab) through
// OnOpenURLFromTab, and when that does not cancel, through OnBeforePopup; target="_blank" goes to
// OnBeforePopup as a foreground tab; a plain click navigates in place (TT_LINK). False when the page
// has no such link.
bool ClickLink(int browser_id, const std::string& element_id, uint32_t event_flags = 0);
// window.open(url) from the page: OnBeforePopup as a foreground tab (with `features`: a pop-up).
void WindowOpen(int browser_id, const std::string& url, bool features = false);
// A document picture-in-picture window asked for by the page.
void RequestPictureInPicture(int browser_id);

// A request of the browser's service worker: no frame, through the client's resource handlers.
void SendWorkerRequest(int browser_id, const std::string& url);

struct PopupRecord {
  std::string url;
  cef_window_open_disposition_t disposition;
  bool default_client;  // the client set the new window's client to null
};
std::vector<PopupRecord> OpenedPopups();
void ClearOpenedPopups();

}  // namespace cef_sim
