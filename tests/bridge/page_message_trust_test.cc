// Which page messages need the main frame of a trusted page.
#include <gtest/gtest.h>

#include "bridge/page_message_trust.h"

namespace {

using client::AcceptPageMessage;
using client::PageMessageSender;

TEST(PageMessageTrustTest, LockdownMessagesNeedTheTrustedMainFrame) {
  struct Case {
    const char* message;
    const char* event;
    bool changes_lockdown;
  } cases[] = {
      {"securityUpdate", "", true},
      {"quit", "", true},
      {"event", "mode", true},
      {"event", "UpdateConfig", true},
      {"event", "processList", true},
      {"event", "TestExit", true},
      {"event", "quit", true},
      {"event", "readiness_fail", true},
      {"event", "MODE", true},
      {"event", "", true},
      {"event", "somethingNew", true},
      {"somethingNew", "", true},
      {"securityUpdate", "readiness_pass", true},
      {"sendPlatformInfo", "", false},
      {"GetOrvelConfiguration", "", false},
      {"ClientRenderer.FocusedNodeChanged", "", false},
      {"testSendProcessMessage", "", false},
      {"testSendSMRProcessMessage", "", false},
      {"event", "SendLogs", false},
      {"event", "DoSendLogs", false},
      {"event", "readiness_pass", false},
      {"event", "ClearCache", false},
  };
  struct Sender {
    PageMessageSender sender;
    bool trusted;
  } senders[] = {
      {{true, true, false}, true},    // the testing service's page
      {{true, false, true}, true},    // a system page
      {{true, true, true}, true},
      {{true, false, false}, false},  // the main frame elsewhere
      {{false, true, false}, false},  // sub-frames, whatever they show
      {{false, false, true}, false},
      {{false, false, false}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(client::ChangesLockdown(c.message, c.event), c.changes_lockdown)
        << c.message << " " << c.event;
    for (const Sender& s : senders) {
      EXPECT_EQ(AcceptPageMessage(c.message, c.event, s.sender), s.trusted || !c.changes_lockdown)
          << c.message << " " << c.event << " main " << s.sender.main_frame << " trusted "
          << s.sender.trusted_host << " system " << s.sender.system_page;
    }
  }
}

}  // namespace
