// What the user does that moves between pages, raised as the engine raises it (UI thread; tests
// call these from any thread, they run on the UI thread). New windows and links come from the
// page itself in its renderer (window.open, documentPictureInPicture.requestWindow, a user's
// click on a link: cef_sim::FireClick with modifier flags): Ctrl or the middle button ask for a
// background tab (with Shift a foreground tab) through OnOpenURLFromTab, then OnBeforePopup when
// that did not cancel; target="_blank" and window.open go to OnBeforePopup as a foreground tab
// (window.open with features as a pop-up); a plain click navigates its frame (TT_LINK). Pop-ups the
// client lets the engine open are recorded; one that keeps a client becomes a browser of that
// client, created later on the UI thread (or aborted when its opener closes first: see OpenPopup
// in browser_host.h); one whose client was set to null is left to the engine's own window, which
// the stand-in does not make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cef/cef_handler_types.h"

namespace cef_sim {

// Back and forward: the history entry's own transition with TT_FORWARD_BACK_FLAG, through
// OnBeforeBrowse like any navigation unless it stays in the document (entries a fragment change
// made): then only the address changes. False when there is no such entry.
bool GoBack(int browser_id);
bool GoForward(int browser_id);
// The main frame's history: addresses of the committed entries and the current index.
std::vector<std::string> HistoryUrls(int browser_id);
int HistoryIndex(int browser_id);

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
