// Which page messages need the main frame of a trusted page, and which pages are trusted.
#include <gtest/gtest.h>

#include <string>

#include "bridge/page_message_trust.h"
#include "config/system_pages.h"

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
      // main frame, trusted host, https:, system page
      {{true, true, true, false}, true},     // the testing service's page
      {{true, false, false, true}, true},    // a system page
      {{true, true, true, true}, true},
      {{true, true, false, false}, false},   // the service's host over http:, file: or ftp:
      {{true, false, true, false}, false},   // the main frame elsewhere
      {{true, false, false, false}, false},
      {{false, true, true, false}, false},   // sub-frames, whatever they show
      {{false, false, false, true}, false},
      {{false, false, false, false}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(client::ChangesLockdown(c.message, c.event), c.changes_lockdown)
        << c.message << " " << c.event;
    for (const Sender& s : senders) {
      EXPECT_EQ(AcceptPageMessage(c.message, c.event, s.sender), s.trusted || !c.changes_lockdown)
          << c.message << " " << c.event << " main " << s.sender.main_frame << " trusted "
          << s.sender.trusted_host << " secure " << s.sender.secure << " system "
          << s.sender.system_page;
    }
  }
}

// Judged by the sending page's address, from the main frame: the service's hosts change the
// lockdown only over https:, whatever else reaches them; what only reads is taken from any page.
TEST(PageMessageTrustTest, OnlyTheServicesHttpsPagesAndSystemPagesChangeTheLockdown) {
  // Remembered for this test alone: no other test names this page.
  const std::string system_page = "data:text/html;base64,PHA+dHJ1c3QgdGFibGU8L3A+";
  client::RememberSystemPage(system_page);
  struct Case {
    std::string address;
    bool changes_lockdown;
  } cases[] = {
      {"https://www.orvelcorvane.com/loader/", true},
      {"https://CDN-APP-eu.orvelcorvane.com/app/", true},
      {"HTTPS://www.orvelcorvane.com/loader/", true},
      {system_page, true},
      {"http://www.orvelcorvane.com/loader/", false},
      {"http://cdn-app-eu.orvelcorvane.com/app/", false},
      {"http://www.orvelcorvane.com:443/loader/", false},
      {"file://www.orvelcorvane.com/loader/index.html", false},
      {"ftp://www.orvelcorvane.com/loader/", false},
      {"https://exam.example/app/", false},
  };
  for (const Case& c : cases) {
    const PageMessageSender sender = client::SenderAt(true, c.address);
    EXPECT_EQ(AcceptPageMessage("event", "mode", sender), c.changes_lockdown) << c.address;
    EXPECT_EQ(AcceptPageMessage("quit", "", sender), c.changes_lockdown) << c.address;
    EXPECT_EQ(client::MayChangeLockdownFromMainFrame(c.address), c.changes_lockdown) << c.address;
    EXPECT_TRUE(AcceptPageMessage("sendPlatformInfo", "", sender)) << c.address;
    EXPECT_TRUE(AcceptPageMessage("event", "SendLogs", sender)) << c.address;
  }
}

}  // namespace
