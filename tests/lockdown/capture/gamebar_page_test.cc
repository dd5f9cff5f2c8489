/*
 * Checks the embedded gamebar-usage page as plain text: its messages, OK button and quit guard are
 * present and in order. It also checks that the logo is a single base64 PNG whose header gives
 * 1253 by 278, the same as the SVG viewBox. Finally, it checks that wrapping the page in a data
 * URI and decoding that URI gives back the same bytes. Base64Decode turns CEF's decoded binary
 * value into a std::string for these checks.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/client_util.h"
#include "lockdown/gamebar_usage_page.h"
#include "platform/cef/cef_parser.h"
#include "platform/cef/sim/site_map.h"

namespace {

// The page array has an explicit size, so the string is built from pointer and length rather than
// up to a terminating zero.
std::string Page() { return std::string(GamebarUsagePage, GamebarUsagePage_size); }

std::string Base64Decode(const std::string& text) {
  CefRefPtr<CefBinaryValue> bytes = CefBase64Decode(text);
  // A null result from CefBase64Decode becomes an empty string, which then fails the size
  // assertion in the logo test instead of being dereferenced.
  if (!bytes) return std::string();
  std::string out(bytes->GetSize(), '\0');
  bytes->GetData(out.data(), out.size(), 0);
  return out;
}

TEST(GamebarUsagePageTest, HoldsTheMessagesAndTheQuitButton) {
  const std::string page = Page();
  const char* expected[] = {
      "<title>Gamebar Usage Detected</title>",
      "<p class=\"error-text\">Audio/Video Recording or Windows Game Bar Detected!</p>",
      "<p class=\"error-instructions\">Please raise your hand and wait for help.</p>",
      "<p class=\"label-underline\">Message to Test Administrator:</p>",
      "<p>Audio/Video recording or Windows Game Bar overlay has been activated on this "
      "device.<br>You must stop all active audio or video recording and/or close the "
      "<br>Windows Game Bar overlay to utilize ORVEL CORVANE.</p>",
      "<p>Please click OK to exit the assessment.</p>",
      "<p>Please contact your local IT staff for assistance. They can contact <br>ORVEL "
      "Customer Support if they need additional help to resolve this matter.</p>",
      "<div id=\"network-error-buttons\">",
      "<button type=\"button\" id=\"error-ok\" title=\"OK\" alt=\"ok\" "
      "data-method=\"ok\">OK</button>",
      "target.id === 'error-ok' && window.ORVEL_native && ORVEL_native.quit",
      "ORVEL_native.quit();",
      "<div id=\"page-container\">",
      "<div class=\"header\">",
      "<div class=\"error-wrapper\">",
      "viewBox=\"0 0 1253 278\"",
  };
  // Each fragment is searched on its own, and the streamed text names the missing fragment in the
  // failure message.
  for (const char* text : expected) EXPECT_NE(page.find(text), std::string::npos) << text;
  // The messages come in this order.
  EXPECT_LT(page.find("error-text\">"), page.find("error-instructions\">"));
  // find gives the first occurrence of each marker, so these checks order the markers' first
  // appearances.
  EXPECT_LT(page.find("error-instructions\">"), page.find("<hr>"));
  EXPECT_LT(page.find("<hr>"), page.find("label-underline\">"));
  EXPECT_LT(page.find("label-underline\">"), page.find("id=\"error-ok\""));
}

TEST(GamebarUsagePageTest, LogoIsOneEmbeddedPngOfTheWordmarkSize) {
  const std::string page = Page();
  const std::string marker = "data:image/png;base64,";
  const size_t start = page.find(marker);
  ASSERT_NE(start, std::string::npos);
  // Searching again from one past the first match shows that the marker occurs only once.
  EXPECT_EQ(page.find(marker, start + 1), std::string::npos);
  // The base64 text ends at the closing quote of the attribute that holds it, so end - data is its
  // length.
  const size_t end = page.find('"', start);
  const size_t data = start + marker.size();
  const std::string png = Base64Decode(page.substr(data, end - data));
  // 24 bytes covers the 8-byte signature, the 4-byte chunk length, the 4-byte chunk type and the 8
  // bytes of width and height read below.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Reads four bytes at `at` as a big-endian number, the byte order PNG uses. Each char is cast to
  // unsigned char first so bytes above 0x7F do not sign-extend. For example, 00 00 04 E5 gives
  // 1253.
  auto be32 = [&png](size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  // The first chunk's length sits at bytes 8-11 and its type at 12-15. IHDR's width and height
  // follow at 16 and 20.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(16), 1253u);
  EXPECT_EQ(be32(20), 278u);
}

TEST(GamebarUsagePageTest, DataAddressCarriesThePageUnchanged) {
  // The URI must carry the base64 marker, and decoding it must give the page back byte for byte.
  const std::string uri = client::GetDataUri(Page(), "text/html");
  const std::string prefix = "data:text/html;base64,";
  ASSERT_TRUE(uri.starts_with(prefix));
  const std::optional<cef_sim::DataUrl> shown = cef_sim::DecodeDataUrl(uri);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->content, Page());
}

}  // namespace
