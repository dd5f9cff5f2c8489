// The client of a browser: where the engine delivers the browser's callbacks in the browser
// process. Each getter hands out the handler of one kind of callback, or null for none.
#pragma once

#include "platform/cef/cef_audio_handler.h"
#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_command_handler.h"
#include "platform/cef/cef_context_menu_handler.h"
#include "platform/cef/cef_dialog_handler.h"
#include "platform/cef/cef_display_handler.h"
#include "platform/cef/cef_download_handler.h"
#include "platform/cef/cef_drag_handler.h"
#include "platform/cef/cef_find_handler.h"
#include "platform/cef/cef_focus_handler.h"
#include "platform/cef/cef_frame_handler.h"
#include "platform/cef/cef_jsdialog_handler.h"
#include "platform/cef/cef_keyboard_handler.h"
#include "platform/cef/cef_life_span_handler.h"
#include "platform/cef/cef_load_handler.h"
#include "platform/cef/cef_permission_handler.h"
#include "platform/cef/cef_print_handler.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/cef_render_handler.h"
#include "platform/cef/cef_request_handler.h"

// Every getter defaults to null, so a subclass overrides only the handlers it supplies. Each
// handler interface shown here also derives virtually from CefBaseRefCounted, so one object can
// implement CefClient and several handlers while keeping a single reference count.
class CefClient : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefAudioHandler> GetAudioHandler() { return nullptr; }
  // Its callbacks come only for Chrome-style browsers; a handler whose methods keep their defaults
  // still lets every command run and shows every menu item, icon and button.
  virtual CefRefPtr<CefCommandHandler> GetCommandHandler() { return nullptr; }
  virtual CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() { return nullptr; }
  virtual CefRefPtr<CefDialogHandler> GetDialogHandler() { return nullptr; }
  virtual CefRefPtr<CefDisplayHandler> GetDisplayHandler() { return nullptr; }
  // With no download handler, nothing here refuses or redirects a download; a handler's
  // CanDownload returning false stops one before OnBeforeDownload.
  virtual CefRefPtr<CefDownloadHandler> GetDownloadHandler() { return nullptr; }
  virtual CefRefPtr<CefDragHandler> GetDragHandler() { return nullptr; }
  virtual CefRefPtr<CefFindHandler> GetFindHandler() { return nullptr; }
  virtual CefRefPtr<CefFocusHandler> GetFocusHandler() { return nullptr; }
  virtual CefRefPtr<CefFrameHandler> GetFrameHandler() { return nullptr; }
  virtual CefRefPtr<CefPermissionHandler> GetPermissionHandler() { return nullptr; }
  // Null leaves page dialogs such as alerts and prompts with nothing from this client.
  virtual CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() { return nullptr; }
  virtual CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() { return nullptr; }
  // A handler returned here gets OnAfterCreated first and OnBeforeClose last; if its DoClose
  // returns true, the client must close the top-level window itself.
  virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
  // A handler here sees each navigation as loading, start, end or error, then not loading.
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
  virtual CefRefPtr<CefPrintHandler> GetPrintHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderHandler> GetRenderHandler() { return nullptr; }
  virtual CefRefPtr<CefRequestHandler> GetRequestHandler() { return nullptr; }
  // A message from a renderer process, on the UI thread. True when handled.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                        CefProcessId source_process,
                                        CefRefPtr<CefProcessMessage> message) {
    (void)browser, (void)frame, (void)source_process, (void)message;
    // The default claims no message.
    return false;
  }
};
