// What a page asks of its browser from the renderer (internal to the simulated engine): a new
// window (window.open, a document picture-in-picture window) or an activated link. The renderer
// sends each to the browser process, which raises it through the client's handlers in the
// engine's order on the UI thread.
#pragma once

#include <cstdint>
#include <string>

namespace cef_sim {

struct PageRequest {
  enum Kind { kOpen, kLink, kPictureInPicture };
  Kind kind = kOpen;
  std::string url;       // as the page gave it; resolved against the frame's address
  std::string target;    // window.open's name, or the link's target
  std::string features;  // window.open's features
  uint32_t event_flags = 0;  // the click's EVENTFLAG_* bits (links)
  bool user_gesture = false;
};

// Browser process, UI thread: the request of the page in frame `frame_id` of the browser.
//   kOpen: OnBeforePopup, as a pop-up when features were given, else as a foreground tab;
//   kLink: Ctrl or the middle button (Shift: foreground) OnOpenURLFromTab as a new tab, then
//          OnBeforePopup unless cancelled; target "_blank" OnBeforePopup as a foreground tab;
//          otherwise the frame navigates (TT_LINK);
//   kPictureInPicture: OnBeforePopup with CEF_WOD_NEW_PICTURE_IN_PICTURE.
void OnPageRequest(int browser_id, const std::string& frame_id, const PageRequest& request);

}  // namespace cef_sim
