// The protocol between the testing web application, the renderer and the browser: the names of
// the page script's natives, of the process messages and of the page events, and the texts of
// every script the system runs in a page.
#pragma once

#include <string>
#include <string_view>

#include "platform/cef/cef_process_message.h"

namespace client {

class PageBridge {
 public:
  // The script extension that the page script (bridge/app_code.h) is registered as.
  static constexpr char kExtensionName[] = "v8/ORVEL_nativeClient";

  // Native functions of the page script (the renderer's TriggerHandler).
  static constexpr char kNativeOnEvent[] = "onEvent";
  static constexpr char kNativeCastle[] = "castle";
  static constexpr char kNativeQuit[] = "quit";
  static constexpr char kNativeSendPlatformInfo[] = "sendPlatformInfo";
  static constexpr char kNativeParseSecurityDetails[] = "parseSecurityDetails";
  // The script error of refused native arguments.
  static constexpr char kInvalidArguments[] = "Invalid method arguments";

  // Process messages.
  static constexpr char kMessageEvent[] = "event";                  // renderer to browser
  static constexpr char kMessageQuit[] = "quit";                    // renderer to browser
  static constexpr char kMessageSendPlatformInfo[] = "sendPlatformInfo";
  static constexpr char kMessageSecurityUpdate[] = "securityUpdate";
  static constexpr char kMessageGetConfiguration[] = "GetOrvelConfiguration";
  static constexpr char kMessageSetConfiguration[] = "SetOrvelConfiguration";  // to renderer
  static constexpr char kMessageAddLogAppender[] = "AddLogAppender";           // to renderer
  static constexpr char kMessageFocusedNodeChanged[] = "ClientRenderer.FocusedNodeChanged";
  static constexpr char kMessageTestSendProcessMessage[] = "testSendProcessMessage";
  static constexpr char kMessageTestSendSMRProcessMessage[] = "testSendSMRProcessMessage";
  // Every message the natives send ("event", "quit", "sendPlatformInfo", "securityUpdate") ends
  // with one more string argument after the page's own: the address of the calling script's
  // document, as the renderer has it when the script runs. The browser judges the message by that
  // page, whatever its frame shows by the time the message is read. True for those names.
  static bool CarriesSenderAddress(std::string_view message);
  // The message as the page's script made it. A message that carries its sender's address comes
  // back as a copy without it, the address (as it came: whether it is well formed is the reader's
  // to judge) going to `address`; it is null, with `address` empty, when its last argument is no
  // string to take. Any other message comes back as it is, with `address` empty.
  static CefRefPtr<CefProcessMessage> WithoutSenderAddress(CefRefPtr<CefProcessMessage> message,
                                                           std::string& address);
  // The query functions of the engine's message router.
  static constexpr char kRouterQueryFunction[] = "cefQuery";
  static constexpr char kRouterQueryCancelFunction[] = "cefQueryCancel";

  // Event names carried by "event" (argument 0).
  static constexpr char kEventReadinessPass[] = "readiness_pass";
  static constexpr char kEventReadinessFail[] = "readiness_fail";
  static constexpr char kEventClearCache[] = "ClearCache";
  static constexpr char kEventSendLogs[] = "SendLogs";
  static constexpr char kEventDoSendLogs[] = "DoSendLogs";
  static constexpr char kEventTestExit[] = "TestExit";
  static constexpr char kEventUpdateConfig[] = "UpdateConfig";
  static constexpr char kEventQuit[] = "quit";
  static constexpr char kEventProcessList[] = "processList";
  static constexpr char kEventMode[] = "mode";
  // A "readiness_fail" reason that asks for the updater.
  static constexpr char kReasonClientOutOfDate[] = "client-out-of-date";
  // The member of the "mode" payload.
  static constexpr char kModePermissive[] = "permissive";

  // Page requests that ORVEL_native.emit turns into natives; they never travel as "event".
  static constexpr char kRequestComputerDetails[] = "ComputerDetailsRequest";
  static constexpr char kRequestSecurityDetails[] = "SecurityDetails";

  // Page events.
  static constexpr char kPageEventSecurityDetailsBT[] = "SecurityDetailsBT";
  static constexpr char kPageEventPlatformInfoResponse[] = "PlatformInfoResponse";
  static constexpr char kPageEventUpdateConfigDone[] = "UpdateConfigDone";
  static constexpr char kPageEventLogMessage[] = "LogMessage";
  static constexpr char kPageEventAvDetection[] = "avDetection";
  static constexpr char kPageEventBounce[] = "bounce";
  static constexpr char kPageEventSecurityDetailsUIT[] = "SecurityDetailsUIT";

  // The OK button of the system's blocking and error pages, and the guard of its quit call.
  static constexpr char kErrorOkElementId[] = "error-ok";
  static constexpr char kQuitGuard[] = "window.ORVEL_native && ORVEL_native.quit";

  // Scripts run in pages. Every one starts at line 0.
  // "ORVEL.eventBridge.receiver.emit('SecurityDetailsBT', null);"
  static std::string SecurityDetailsBTScript();
  // Emits 'PlatformInfoResponse' with JSON.stringify of the one-line report `platform_info_json`.
  static std::string PlatformInfoResponseScript(const std::string& platform_info_json);
  // "ORVEL.eventBridge.receiver.emit('UpdateConfigDone', {});"
  static std::string UpdateConfigDoneScript();
  // Emits 'LogMessage' with the level and the line in double quotes. The line loses its trailing
  // blanks, carriage returns and line feeds; both texts are escaped, so they arrive unchanged.
  static std::string LogMessageScript(const std::string& level, const std::string& line);
  // "window.ORVEL?.eventBridge?.receiver?.emit('avDetection', {});"
  static std::string AvDetectionScript();
  // ORVEL_native.sendEvent with the event name and, when not empty, the payload, both escaped so
  // that quotes, backslashes and line breaks arrive unchanged.
  static std::string SendEventScript(const std::string& event, const std::string& payload);
  // "navigator.isKestrune = true;", run in every frame when its script context is created.
  static std::string MarkContextScript();
  // "ORVEL_native.emit({'event': 'DoSendLogs'});"
  static std::string DoSendLogsScript();
};

}  // namespace client
