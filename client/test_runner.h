// Developer test commands that act on one browser (page source and text, new windows, zoom,
// printing and PDF output, tracing, audio muting, a crafted request, a crash dump), dispatched by
// menu command id; the addresses of the test origin; and the byte-buffer helpers of the browser's
// echo of the inter-process performance test messages.
//
// No menu of a shipped window offers these commands: the native root window forwards them only
// for windows with controls, and only the Views window's "&Tests" menu carries them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_shared_process_message_builder.h"
#include "platform/cef/cef_values.h"

namespace client {

// Command ids of the test menus.
enum TestCommandId {
  kTestGetSource = 32700,
  kTestGetText = 32701,
  kTestOtherTests = 32702,
  kTestNewWindow = 32703,
  kTestPopupWindow = 32704,
  kTestDialogWindow = 32705,
  kTestPrint = 32706,
  kTestRequest = 32707,
  kTestBeginTracing = 32708,
  kTestEndTracing = 32709,
  kTestZoomIn = 32710,
  kTestZoomOut = 32711,
  kTestZoomReset = 32712,
  kTestSetFps = 32713,
  kTestSetScaleFactor = 32714,
  kTestPrintToPdf = 32715,
  kTestMuteAudio = 32716,
  kTestUnmuteAudio = 32717,
  kTestDumpWithoutCrashing = 32718,
};

// Runs the test command `id` on `browser`; any other id, or a null browser, does nothing.
// Main thread (the thread that delivers menu commands).
void RunTest(CefRefPtr<CefBrowser> browser, int id);

// The test origin followed by `path`. The origin is an https address of an internal host that no
// network serves; it ends in "/".
std::string MakeTestUrl(const std::string& path);

// Stores `html` under `page_name` in the browser's client handler and loads the test address of
// that name in the main frame.
void LoadStringPage(CefRefPtr<CefBrowser> browser, const std::string& page_name,
                    const std::string& html);

// Shows `message` in an alert of the main frame's page (escaped for the script string).
void AlertInPage(CefRefPtr<CefBrowser> browser, const std::string& message);

// Asks the user in the main frame's page; the answer goes to the page's query function as
// "Prompt.<type>:<answer>".
void PromptInPage(CefRefPtr<CefBrowser> browser, const std::string& type,
                  const std::string& label, const std::string& default_value);

// Echo buffers. The first `size` bytes of `value` into `buffer`; false when the value is null or
// shorter than that.
bool ReadBinaryValueStart(CefRefPtr<CefBinaryValue> value, void* buffer, size_t size);
// A binary value holding a copy of `buffer`; null for an empty buffer.
CefRefPtr<CefBinaryValue> CreateBinaryValue(const std::vector<uint8_t>& buffer);
// Copies `buffer` to the start of the builder's memory; false when it does not fit.
bool CopyToSharedMemory(CefRefPtr<CefSharedProcessMessageBuilder> builder,
                        const std::vector<uint8_t>& buffer);

}  // namespace client
