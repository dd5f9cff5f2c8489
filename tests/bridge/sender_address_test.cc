// The page's own arguments of a message, apart from the sender's address that the natives add:
// what the browser's dispatcher, the benchmarks and the run's timeline read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/page_bridge.h"
#include "platform/cef/cef_process_message.h"

namespace {

using client::PageBridge;

// The sender's address, which the natives append as the last argument of their messages.
constexpr char kPage[] = "https://www.orvelcorvane.com/app/";

// Strings and, for "#N", the integer N.
CefRefPtr<CefProcessMessage> Message(const std::string& name,
                                     const std::vector<std::string>& args) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  for (size_t i = 0; i < args.size(); ++i) {
    // A prefix test: "#0" becomes the integer 0 and "#-1" becomes -1; any other text, even one
    // containing '#' later on, is stored as a string.
    if (args[i].rfind('#', 0) == 0) {
      list->SetInt(i, std::stoi(args[i].substr(1)));
    } else {
      list->SetString(i, args[i]);
    }
  }
  return message;
}

// The inverse of Message: integers come back as "#N" and every other entry is read as a string, so
// the lists can be compared directly.
std::vector<std::string> Arguments(CefRefPtr<CefProcessMessage> message) {
  std::vector<std::string> args;
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  for (size_t i = 0; i < list->GetSize(); ++i) {
    args.push_back(list->GetType(i) == VTYPE_INT ? "#" + std::to_string(list->GetInt(i))
                                                 : list->GetString(i).ToString());
  }
  return args;
}

// For each of the natives' message names, the page's arguments plus kPage go in. A new message
// comes out with only the page's arguments, and the address is written out. Pre-filling the
// address with "stale" shows that it is overwritten.
TEST(SenderAddressTest, MessagesOfTheNativesComeBackAsThePageMadeThem) {
  struct Case {
    const char* name;
    std::vector<std::string> page_args;
  } cases[] = {
      {"event", {"mode", R"({"permissive":false})"}},
      {"event", {"SendLogs"}},
      {"quit", {"#0"}},
      {"sendPlatformInfo", {}},
      {"securityUpdate", {R"({"AllowAltTab": true})"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> sent_args = c.page_args;
    sent_args.push_back(kPage);
    CefRefPtr<CefProcessMessage> sent = Message(c.name, sent_args);
    std::string address = "stale";
    // The message that was passed in is left unchanged, as the last check in the loop confirms.
    CefRefPtr<CefProcessMessage> made = PageBridge::WithoutSenderAddress(sent, address);
    ASSERT_TRUE(made) << c.name;
    EXPECT_EQ(made->GetName().ToString(), c.name);
    EXPECT_EQ(Arguments(made), c.page_args) << c.name;
    EXPECT_EQ(address, kPage) << c.name;
    EXPECT_EQ(Arguments(sent), sent_args) << c.name << ": the message read stays as it came";
  }
}

// When a natives' message has no arguments or its last argument is not a string, the result is
// null and the address is cleared to "".
TEST(SenderAddressTest, AMessageOfTheNativesEndingInNoStringIsNull) {
  for (const auto& [name, args] : {std::pair<const char*, std::vector<std::string>>{"quit", {}},
                                   {"quit", {"#0"}},
                                   {"event", {"mode", "#1"}}}) {
    std::string address = "stale";
    EXPECT_FALSE(PageBridge::WithoutSenderAddress(Message(name, args), address)) << name;
    EXPECT_EQ(address, "") << name;
  }
}

// For any other name, the same object comes back and the address is cleared, even though its last
// argument here looks like a page address.
TEST(SenderAddressTest, OtherMessagesComeBackAsTheyAre) {
  for (const char* name : {"GetOrvelConfiguration", "testSendProcessMessage", "somethingNew"}) {
    CefRefPtr<CefProcessMessage> sent = Message(name, {"a", kPage});
    std::string address = "stale";
    EXPECT_EQ(PageBridge::WithoutSenderAddress(sent, address).get(), sent.get()) << name;
    EXPECT_EQ(address, "") << name;
    EXPECT_EQ(Arguments(sent), (std::vector<std::string>{"a", kPage})) << name;
  }
}

}  // namespace
