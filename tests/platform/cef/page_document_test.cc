// The simulated network's answers and what the renderer takes from a page.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>

#include "platform/cef/sim/page_document.h"
#include "platform/cef/sim/site_map.h"

namespace {

// DecodeDataUrl gets one case per row; `ok` says whether any value comes back, and only successful
// cases have their MIME type and content compared.
TEST(SiteMapTest, DataAddressesDecode) {
  // A URL with no media type gets text/plain. A percent-encoded base64 payload (%2B for '+')
  // decodes like the raw one. An uppercase scheme and media type come back lowercased, with the
  // charset parameter dropped and the "#frag" fragment left out of the content. A lone "%" is kept
  // as it stands. Characters outside base64, data after padding, a missing comma, or a non-data
  // scheme give no value.
  struct Case {
    const char* url;
    bool ok;
    const char* mime_type;
    const char* content;
  } cases[] = {
      {"data:,plain%20text", true, "text/plain", "plain text"},
      {"data:text/html;base64,PGI+aGk8L2I+", true, "text/html", "<b>hi</b>"},
      {"data:text/html;base64,PGI%2BaGk8L2I%2B", true, "text/html", "<b>hi</b>"},
      {"DATA:Text/HTML;charset=utf-8,%3Cp%3E%E2%9C%93#frag", true, "text/html", "<p>\xE2\x9C\x93"},
      {"data:text/html,100%", true, "text/html", "100%"},
      {"data:text/html;base64,@@@", false, "", ""},
      {"data:text/html;base64,PGI+=x", false, "", ""},
      {"data:no-comma", false, "", ""},
      {"https://site.test/", false, "", ""},
  };
  // ASSERT stops at the first case whose success differs, and the streamed URL names that case;
  // failing cases skip the content checks because there is nothing to compare.
  for (const Case& c : cases) {
    auto decoded = cef_sim::DecodeDataUrl(c.url);
    ASSERT_EQ(decoded.has_value(), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(decoded->mime_type, c.mime_type) << c.url;
    EXPECT_EQ(decoded->content, c.content) << c.url;
  }
}

// Registers one in-memory page and a real temporary folder, then checks what fetches return for
// hits, a folder address, misses and unknown hosts.
TEST(SiteMapTest, PagesFoldersAndUnknownAddresses) {
  // Clears the shared site map first, so entries registered elsewhere in the same process cannot
  // answer here.
  cef_sim::ClearSiteMap();
  // unique_path replaces each % with a random hex digit, so separate runs get separate folders.
  const auto folder = boost::filesystem::temp_directory_path() /
                      boost::filesystem::unique_path("orvel-site-%%%%%%");
  boost::filesystem::create_directories(folder / "app");
  std::ofstream(folder / "app" / "index.html") << "<title>Served</title>";
  cef_sim::ServeSiteFolder("https://files.test/", folder.string());
  cef_sim::SetSitePage("https://site.test/page", "<p>page</p>");

  // The fragment is not part of the lookup, so the page registered without it answers.
  auto page = cef_sim::FetchSite("https://site.test/page#with-fragment");
  EXPECT_EQ(page.error, ERR_NONE);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<p>page</p>");
  // The query string is likewise ignored when the address is mapped onto the file under the
  // folder.
  auto served = cef_sim::FetchSite("https://files.test/app/index.html?v=2");
  EXPECT_EQ(served.body, "<title>Served</title>");
  EXPECT_EQ(served.mime_type, "text/html");
  EXPECT_EQ(cef_sim::FetchSite("https://files.test/app/").body, "<title>Served</title>")
      << "a folder's address answers with its index page";
  // A missing file inside a served folder is a 404 answer, not a network error. An address
  // climbing above the folder with ".." also gets 404 and does not reach outside it.
  EXPECT_EQ(cef_sim::FetchSite("https://files.test/app/missing.html").status, 404);
  EXPECT_EQ(cef_sim::FetchSite("https://files.test/../etc/passwd").status, 404);
  // A host with no entry fails at name resolution and has no status to check.
  EXPECT_EQ(cef_sim::FetchSite("https://unknown.test/").error, ERR_NAME_NOT_RESOLVED);
  EXPECT_EQ(cef_sim::NetErrorText(ERR_NAME_NOT_RESOLVED), "net::ERR_NAME_NOT_RESOLVED");
  // A code with no known name is spelled with its number without the sign: -999 gives
  // "net::ERR_999".
  EXPECT_EQ(cef_sim::NetErrorText(static_cast<cef_errorcode_t>(-999)), "net::ERR_999");

  // Clearing drops every entry, so a host answered above becomes unknown again.
  cef_sim::ClearSiteMap();
  EXPECT_EQ(cef_sim::FetchSite("https://site.test/page").error, ERR_NAME_NOT_RESOLVED);
  boost::filesystem::remove_all(folder);
}

// One page exercises title entity decoding, tag-name case, HTML comments, attribute quoting styles
// and which script tags are kept.
TEST(PageDocumentTest, TitleElementsScriptsAndIcons) {
  const std::string html =
      "<!DOCTYPE html>\n<html><head><TITLE>A &amp; B</TITLE>\n"
      "<link rel=\"shortcut icon\" href=\"/favicon.ico\">\n"
      "<!-- <script>commented()</script> -->\n"
      "</head><body>\n"
      "<div id=outer data-x='1'>one <div>two</div> <span id=\"inner\">three</span></div>\n"
      "<input id=\"field\" value=\"v\">\n"
      "<script src=\"x.js\"></script><script type=\"module\">skipped()</script>\n"
      "<script>\nfirst();\n</script>\n<script type=\"text/javascript\">second()</SCRIPT>\n"
      "</body></html>";
  const cef_sim::PageDocument page = cef_sim::ParsePage(html, "https://site.test/dir/page.html");
  // The uppercase TITLE tag is matched and &amp; is decoded to &.
  EXPECT_EQ(page.title, "A & B");
  ASSERT_EQ(page.icon_urls.size(), 1u);
  EXPECT_EQ(page.icon_urls[0], "https://site.test/favicon.ico");
  // The three entries match the three tags carrying an id, in document order; the nested div
  // without an id is not listed.
  ASSERT_EQ(page.elements.size(), 3u);
  EXPECT_EQ(page.elements[0].id, "outer");
  EXPECT_EQ(page.elements[0].tag, "div");
  // The text gathers the element's own words and those of its descendants, joined by single
  // spaces.
  EXPECT_EQ(page.elements[0].text, "one two three");
  // An unquoted value (id=outer) and a single-quoted one are both read.
  EXPECT_EQ(page.elements[0].attributes.at("data-x"), "1");
  EXPECT_EQ(page.elements[1].id, "inner");
  EXPECT_EQ(page.elements[1].text, "three");
  EXPECT_EQ(page.elements[2].tag, "input");
  EXPECT_EQ(page.elements[2].attributes.at("value"), "v");
  // Of the script tags outside the comment, the one with src and the type="module" one are left
  // out; the plain one and the text/javascript one are kept. The commented-out script is never
  // seen.
  ASSERT_EQ(page.scripts.size(), 2u);
  EXPECT_EQ(page.scripts[0].code, "\nfirst();\n");
  EXPECT_EQ(page.scripts[0].line, 9);
  // The uppercase </SCRIPT> still closes the script.
  EXPECT_EQ(page.scripts[1].code, "second()");
}

// Each truncated or malformed input, the empty string included, gives no elements rather than
// failing.
TEST(PageDocumentTest, BrokenMarkupGivesWhatItCan) {
  for (const char* html : {"<", "<div id=\"x", "<script>never closed", "<title>t", "<<>>", ""}) {
    const cef_sim::PageDocument page = cef_sim::ParsePage(html, "about:blank");
    EXPECT_TRUE(page.elements.empty()) << html;
  }
  // An unclosed script is still kept, running to the end of the input.
  EXPECT_EQ(cef_sim::ParsePage("<script>never closed", "").scripts.size(), 1u);
  EXPECT_EQ(cef_sim::JsonQuote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
}

}  // namespace

// Resource requests from src attributes are listed in page order and resolved against the page's
// address.
TEST(PageDocumentTest, ResourcesThePageAsksForInPageOrder) {
  const cef_sim::PageDocument page = cef_sim::ParsePage(
      "<script src=\"lib/a.js\"></script><img id=\"x\" src=\"/p.png\"><img alt=\"no source\">"
      "<iframe src=\"https://other.example/f\"></iframe><script>inline()</script>",
      "https://exam.example/app/page");
  // The img without src and the inline script add nothing, which leaves three entries.
  ASSERT_EQ(page.resources.size(), 3u);
  EXPECT_EQ(page.resources[0].tag, "script");
  // "lib/a.js" resolves against the page's folder /app/, while "/p.png" starts at the host's root.
  EXPECT_EQ(page.resources[0].url, "https://exam.example/app/lib/a.js");
  EXPECT_EQ(page.resources[1].url, "https://exam.example/p.png");
  EXPECT_EQ(page.resources[2].tag, "iframe");
  EXPECT_EQ(page.resources[2].url, "https://other.example/f");
  // Only the inline script is kept for running.
  EXPECT_EQ(page.scripts.size(), 1u) << "external scripts are requested, not run";
}
