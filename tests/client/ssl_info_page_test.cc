// The SSL information page: its texts, and the page opened from the context menu for the page a
// browser of the simulated engine shows.
#include <gtest/gtest.h>

#include <string>

#include "client/ssl_info_page.h"
#include "platform/cef/sim/context_menu_sim.h"
#include "tests/client/engine_client_fixture.h"

namespace {

// The texts are joined in ascending bit order, each followed by a line break: bits 0 and 16 give
// two names, while bit 3 alone, like content status 4, maps to no name and yields the non-breaking
// space placeholder, and version 8 has no name and yields an empty string.
TEST(SslInfoTextTest, StatusVersionAndTimeTexts) {
  EXPECT_EQ(client::CertStatusText((1 << 0) | (1 << 16)),
            "CERT_STATUS_COMMON_NAME_INVALID<br/>CERT_STATUS_IS_EV<br/>");
  EXPECT_EQ(client::CertStatusText(1 << 3), "&nbsp;");
  EXPECT_EQ(client::ContentStatusText(0), "SSL_CONTENT_NORMAL_CONTENT");
  EXPECT_EQ(client::ContentStatusText(3),
            "SSL_CONTENT_DISPLAYED_INSECURE_CONTENT<br/>SSL_CONTENT_RAN_INSECURE_CONTENT<br/>");
  EXPECT_EQ(client::ContentStatusText(4), "&nbsp;");
  EXPECT_EQ(client::SslVersionText(6), "SSL_CONNECTION_VERSION_TLS1_3");
  EXPECT_EQ(client::SslVersionText(8), "");
  // cef_time_t is laid out as year, month, day of week, day of month, hour, minute, second,
  // millisecond, so this is March 5 with the day of week unused in the text.
  cef_time_t time{2031, 3, 3, 5, 7, 4, 9, 0};
  EXPECT_EQ(client::CertTimeText(time), "March 5, 2031 07:04:09");
  time.month = 13;
  // An out-of-range month does not fail; the text only has to begin with "Invalid ".
  EXPECT_EQ(client::CertTimeText(time).rfind("Invalid ", 0), 0u);
  EXPECT_EQ(client::CertTimeText(cef_time_t{1970, 1, 4, 1, 0, 0, 0, 0}), "Unspecified");
  EXPECT_EQ(client::BytesAsBase64Text(nullptr), "&nbsp;");
}

class SslInfoPageTest : public orvel_test::EngineClientTest {
 protected:
  // A non-default port is used so the Server row must show host and port without the scheme.
  static constexpr char kOrigin[] = "https://exam.example:8443";

  // Right-click, choose "Show SSL information", and read the page the new window opened.
  std::string ShowPage(int browser_id) {
    // Counting windows beforehand lets the wait detect the new one even when earlier calls already
    // opened windows.
    const size_t before = orvel_test::OpenedWindowUrls().size();
    // The chosen command must report success; 26503 is the entry this suite treats as the SSL
    // information item.
    EXPECT_TRUE(*cef_sim::ChooseContextMenuCommand(browser_id, 26503));
    EXPECT_TRUE(Wait([&] { return orvel_test::OpenedWindowUrls().size() > before; }));
    // Without a new window there is nothing to decode, and back() would read an older page.
    if (orvel_test::OpenedWindowUrls().size() <= before) return "";
    std::optional<cef_sim::DataUrl> page =
        cef_sim::DecodeDataUrl(orvel_test::OpenedWindowUrls().back());
    EXPECT_TRUE(page);
    return page ? page->content : "";
  }

  // The expiry matches the time used in the text test, and the chains list leaf, intermediate,
  // root in that order.
  static cef_sim::SiteCertificate Certificate() {
    cef_sim::SiteCertificate certificate;
    certificate.subject = "exam.example";
    certificate.issuer = "Example Issuing CA";
    // These three bytes are displayed in base64 as "AQID", as the row check in the first page test
    // expects.
    certificate.serial_number = "\x01\x02\x03";
    certificate.valid_start = cef_sim::BaseTimeOf(2030, 1, 2, 3, 4, 5);
    certificate.valid_expiry = cef_sim::BaseTimeOf(2031, 3, 5, 7, 4, 9);
    certificate.der_chain = {"leaf-der", "intermediate-der", "root-der"};
    certificate.pem_chain = {"leaf-pem", "intermediate-pem", "root-pem"};
    return certificate;
  }
};

TEST_F(SslInfoPageTest, AValidCertificate) {
  RUN_IN_FRESH_PROCESS();
  OrvelConfiguration::Instance().SetPermission("AllowMouseRightClick", true);
  cef_sim::SetSiteCertificate(kOrigin, Certificate());
  cef_sim::SetSitePage(std::string(kOrigin) + "/test", "<html><title>t</title></html>");
  StartEngine();
  const int id = OpenBrowser(std::string(kOrigin) + "/test");
  const std::string page = ShowPage(id);
  // rfind with position 0 only matches at the start, so this checks that the page begins with
  // exactly this header and connection table.
  EXPECT_EQ(page.rfind("<html><head><title>SSL Information</title></head><body bgcolor=\"white\">"
                       "<h3>SSL Connection</h3><table border=1><tr><th>Field</th><th>Value</th>"
                       "</tr><tr><td>Server</td><td>exam.example:8443</td></tr><tr><td>SSL "
                       "Version</td><td>SSL_CONNECTION_VERSION_TLS1_3</td></tr><tr><td>Content "
                       "Status</td><td>SSL_CONTENT_NORMAL_CONTENT</td></tr></table>",
                       0),
            0u)
      << page;
  // cert_status is left zero here, so no Status row is written.
  EXPECT_EQ(page.find("<td>Status</td>"), std::string::npos) << "no status row for a valid one";
  for (const char* row :
       {"<tr><td>Subject</td><td>exam.example</td></tr><tr><td>Issuer</td><td>Example Issuing "
        "CA</td></tr><tr><td>Serial #*</td><td>AQID</td></tr>",
        "<tr><td>Valid Start</td><td>January 2, 2030 03:04:05</td></tr><tr><td>Valid "
        "Expiry</td><td>March 5, 2031 07:04:09</td></tr>",
        "</table> * Displayed value is base64 encoded.</body></html>"})
    EXPECT_NE(page.find(row), std::string::npos) << row;
  // Three DER/PEM row pairs, the leaf first.
  const size_t leaf = page.find("bGVhZi1kZXI=");             // "leaf-der"
  const size_t middle = page.find("aW50ZXJtZWRpYXRlLWRlcg=="); // "intermediate-der"
  const size_t root = page.find("cm9vdC1kZXI=");             // "root-der"
  // The page keeps the chain order: leaf before intermediate before root.
  EXPECT_TRUE(leaf != std::string::npos && leaf < middle && middle < root);

  // Twice: two windows.
  ShowPage(id);
  // Each choice opens its own window rather than reusing one, so two pages give two URLs.
  EXPECT_EQ(orvel_test::OpenedWindowUrls().size(), 2u);
}

TEST_F(SslInfoPageTest, ABrokenCertificateWithMarkupInItsNames) {
  RUN_IN_FRESH_PROCESS();
  OrvelConfiguration::Instance().SetPermission("AllowMouseRightClick", true);
  cef_sim::SiteCertificate certificate = Certificate();
  // The subject holds markup that would run script if copied into the page unescaped.
  certificate.subject = "<img src=x onerror=\"ORVEL_native.quit()\">";
  certificate.has_issuer = false;
  // Bits 1 and 2 name two faults, listed in bit order in the Status row.
  certificate.cert_status = (1 << 1) | (1 << 2);
  cef_sim::SetSiteCertificate("https://broken.example", certificate);
  cef_sim::SetSitePage("https://broken.example/", "<html><title>b</title></html>");
  StartEngine();
  const int id = OpenBrowser("https://broken.example/");
  const std::string page = ShowPage(id);
  // The default port is not shown, unlike the 8443 case above.
  EXPECT_NE(page.find("<tr><td>Server</td><td>broken.example</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>Status</td><td>CERT_STATUS_DATE_INVALID<br/>"
                      "CERT_STATUS_AUTHORITY_INVALID<br/></td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("<td>Subject</td><td>&lt;img src=x onerror=&quot;ORVEL_native.quit()"
                      "&quot;&gt;</td>"),
            std::string::npos);
  // No raw tag survives anywhere in the page, not only in the Subject cell.
  EXPECT_EQ(page.find("<img"), std::string::npos);
  // With has_issuer false the Issuer row stays but holds the placeholder.
  EXPECT_NE(page.find("<td>Issuer</td><td>&nbsp;</td>"), std::string::npos);
}

TEST_F(SslInfoPageTest, APageWithoutASecureConnectionOffersNoEntry) {
  RUN_IN_FRESH_PROCESS();
  OrvelConfiguration::Instance().SetPermission("AllowMouseRightClick", true);
  cef_sim::SetSitePage("http://plain.example/", "<html><title>p</title></html>");
  StartEngine();
  const int id = OpenBrowser("http://plain.example/");
  const std::vector<cef_sim::MenuEntry> menu =
      cef_sim::OpenContextMenu(id, CM_TYPEFLAG_PAGE).value_or(std::vector<cef_sim::MenuEntry>());
  // The menu itself still opens for a plain http page; only the SSL entry is left out.
  EXPECT_FALSE(menu.empty());
  for (const cef_sim::MenuEntry& entry : menu) EXPECT_NE(entry.command_id, 26503);
  // Chosen anyway: the page without security state opens nothing.
  EXPECT_TRUE(*cef_sim::ChooseContextMenuCommand(id, 26503));
  // Draining pending tasks gives any window a queued action might open the chance to appear before
  // the emptiness check.
  loop_.RunPending();
  EXPECT_TRUE(orvel_test::OpenedWindowUrls().empty());
}

}  // namespace
