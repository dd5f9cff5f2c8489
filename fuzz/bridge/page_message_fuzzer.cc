// Process messages as a compromised renderer could send them: any name, any argument list of any
// types and sizes, often ending in a sending page's address as the natives put it (trusted, the
// trusted hosts' pages over http: or file:, partner, system page or any text), through the main
// frame or a sub-frame, into the browser's dispatcher. Nothing escapes it, and the configuration
// file on disk is a JSON object after every message.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <json/value.h>

#include "bridge/browser_message_dispatcher.h"
#include "bridge/orvel_update_win.h"
#include "config/config_file_paths.h"
#include "config/json_text_parse.h"
#include "config/orvel_configuration.h"
#include "config/system_pages.h"
#include "fuzz/config/fuzz_environment.h"
#include "lockdown/orvel_clipboard.h"
#include "lockdown/orvel_process_detector.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/cef_values.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/win/host_path.h"

namespace {

// Names the dispatcher knows, message names and event names alike, so that inputs reach them.
constexpr const char* kNames[] = {
    "event",          "quit",           "securityUpdate",  "sendPlatformInfo",
    "GetOrvelConfiguration", "ClientRenderer.FocusedNodeChanged", "testSendProcessMessage",
    "testSendSMRProcessMessage", "readiness_pass", "readiness_fail", "ClearCache", "SendLogs",
    "DoSendLogs",     "TestExit",       "UpdateConfig",    "processList",
    "mode",           "client-out-of-date", "cefQueryMsg",
};
// The count of kNames; Text uses it minus one as the inclusive upper bound when picking a name.
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

// Sending pages' addresses, so that inputs reach both sides of the trust decision.
constexpr const char* kSenders[] = {
    "https://exam.example/app/", "https://www.orvelcorvane.com/loader/",
    "https://CDN-APP-2.orvelcorvane.com/x", "https://user:pw@widgets.partner.example/top.html",
    "data:text/html;base64,PHA+PC9wPg==", "http://www.orvelcorvane.com/loader/",
    "file://www.orvelcorvane.com/loader/", "about:blank", "https://", "",
};
// kSenders[4] is remembered as a system page when the browser is built, so that entry reaches the
// system-page side.
constexpr size_t kSenderCount = sizeof(kSenders) / sizeof(kSenders[0]);

// Update returns whatever result the current input chose, and Run always returns
// UPDATER_PROCESS_FAILED.
class QuietUpdater : public Updater {
 public:
  int Update(const std::string&) override { return result; }
  int Run() override { return UPDATER_PROCESS_FAILED; }
  int result = UPDATER_STARTED;
};

// Every override does nothing except ClearClipboard and UpdateClient, which run the real clipboard
// clearing and the real update step against the fuzzer's QuietUpdater.
class FuzzClient : public client::PageMessageClient {
 public:
  explicit FuzzClient(CefRefPtr<CefBrowser> browser) : browser_(browser) {}
  void SetFocusOnEditableField(bool) override {}
  void EchoTestProcessMessage(CefRefPtr<CefFrame>, CefRefPtr<CefProcessMessage>,
                              int64_t) override {}
  void EchoTestSharedMemoryMessage(CefRefPtr<CefFrame>, CefRefPtr<CefProcessMessage>,
                                   int64_t) override {}
  bool ClearClipboard(bool unused) override { return ::ClearClipboard(unused); }
  void UpdateClient() override { client::RunUpdateStep(&updater, browser_); }
  void CloseAllOnQuit(CefRefPtr<CefBrowser>, int) override {}

  QuietUpdater updater;

 private:
  CefRefPtr<CefBrowser> browser_;
};

// Hands the simulated browser to the blocked-process page code as the active one.
class ActiveBrowser : public BlockedProcessPageHost {
 public:
  CefRefPtr<CefBrowser> GetActiveBrowser() override { return browser; }
  CefRefPtr<CefBrowser> browser;
};

// When the consumed bool is true, it returns a known name so that dispatch branches are reached;
// otherwise it returns up to 4096 random bytes.
std::string Text(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return kNames[input.ConsumeIntegralInRange<size_t>(0, kNameCount - 1)];
  return input.ConsumeRandomLengthString(4096);
}

// Declared ahead because Fill and Dictionary call each other.
void Fill(FuzzedDataProvider& input, CefRefPtr<CefListValue> list, int depth);

CefRefPtr<CefDictionaryValue> Dictionary(FuzzedDataProvider& input, int depth) {
  CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
  // Up to four members with keys of up to 16 bytes. A value is a nested list only below depth 3;
  // otherwise it is a text.
  const int members = input.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < members; ++i) {
    const std::string key = input.ConsumeRandomLengthString(16);
    if (depth < 3 && input.ConsumeBool()) {
      CefRefPtr<CefListValue> list = CefListValue::Create();
      Fill(input, list, depth + 1);
      dictionary->SetList(key, list);
    } else {
      dictionary->SetString(key, Text(input));
    }
  }
  return dictionary;
}

void Fill(FuzzedDataProvider& input, CefRefPtr<CefListValue> list, int depth) {
  // The top-level argument list gets up to six entries, and nested lists get up to three.
  const size_t count = input.ConsumeIntegralInRange<size_t>(0, depth == 0 ? 6 : 3);
  for (size_t i = 0; i < count; ++i) {
    // There are nine choices: cases 4 and 5 both give a string, so strings come up twice as often,
    // and 8 gives a dictionary at the same depth.
    switch (input.ConsumeIntegralInRange(0, 8)) {
      case 0: list->SetNull(i); break;
      case 1: list->SetBool(i, input.ConsumeBool()); break;
      case 2: list->SetInt(i, input.ConsumeIntegral<int>()); break;
      case 3: list->SetDouble(i, input.ConsumeFloatingPoint<double>()); break;
      case 4:
      case 5: list->SetString(i, Text(input)); break;
      case 6: {
        const std::vector<uint8_t> bytes =
            input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 64));
        list->SetBinary(i, CefBinaryValue::Create(bytes.data(), bytes.size()));
        break;
      }
      case 7:
        // Fill never runs deeper than depth 3; a list picked at that depth becomes null instead.
        if (depth < 3) {
          CefRefPtr<CefListValue> inner = CefListValue::Create();
          Fill(input, inner, depth + 1);
          list->SetList(i, inner);
        } else {
          list->SetNull(i);
        }
        break;
      default: list->SetDictionary(i, Dictionary(input, depth)); break;
    }
  }
}

// A file that cannot be opened reads as empty text. Returns true only when the text parses to a
// JSON object.
bool FileIsAJsonObject(const std::string& path) {
  std::ifstream file(win_host::ToHostPath(path));
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Json::Value root;
  std::string errors;
  return ParseJsonText(text, &root, &errors) && root.isObject();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // StartedConfiguration comes from the fuzz environment. The browser, client and path below are
  // built once and shared by all inputs.
  OrvelConfiguration& configuration = StartedConfiguration();
  static CefRefPtr<cef_sim::SimBrowser> browser = [] {
    CefRefPtr<cef_sim::SimBrowser> made = cef_sim::SimBrowser::Create(1);
    made->main_frame()->SetURL("https://exam.example/app/");
    made->AddSubFrame("partner")->SetURL("https://widgets.partner.example/embed");
    // This makes the data: sender in kSenders a system page, at least until newer system pages
    // push it out of the recent list.
    client::RememberSystemPage(kSenders[4]);
    static ActiveBrowser host;
    host.browser = made;
    SetBlockedProcessPageHostForTesting(&host);
    return made;
  }();
  static FuzzClient client(browser);
  static const std::string config_path = GetConfigurationFilePath(false);

  FuzzedDataProvider input(data, size);
  // Each input first sets the updater's result, from 0 to 4, and the autoupdate permission, so
  // different update outcomes are reachable.
  client.updater.result = input.ConsumeIntegralInRange(0, 4);
  configuration.SetPermission("autoupdate", input.ConsumeBool());
  const bool from_sub_frame = input.ConsumeBool();
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(Text(input));
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  Fill(input, arguments, 0);
  // Appended at index GetSize(), so the sending address becomes the last argument.
  if (input.ConsumeBool()) {
    const std::string sender =
        input.ConsumeBool() ? kSenders[input.ConsumeIntegralInRange<size_t>(0, kSenderCount - 1)]
                            : input.ConsumeRandomLengthString(4096);
    arguments->SetString(arguments->GetSize(), sender);
  }
  // Any exception leaving DispatchPageMessage is a finding.
  try {
    CefRefPtr<CefFrame> frame = browser->main_frame();
    if (from_sub_frame) frame = browser->GetFrameByName("partner");
    // PID_RENDERER makes the message arrive as if from a renderer, through the chosen frame.
    client::DispatchPageMessage(client, browser, frame, PID_RENDERER, message, 0);
  } catch (...) {
    __builtin_trap();  // nothing may leave the dispatcher
  }
  // Runs the tasks the dispatcher posted, so their writes reach the file before it is checked.
  cef_sim::RunUntilIdle();
  if (!FileIsAJsonObject(config_path)) __builtin_trap();
  // Clears what the main frame recorded, so records do not pile up across inputs.
  browser->main_frame()->ClearRecords();
  return 0;
}
