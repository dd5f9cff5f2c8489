// The pages compiled into the library: each holds its source file under resources/ byte for byte,
// of the known size, followed by a terminating zero, one HTML document with one kind of line end.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/network_error_page.h"
#include "lockdown/blocked_process_page.h"
#include "lockdown/gamebar_usage_page.h"

namespace {

struct EmbeddedPage {
  const char* name;
  const char* bytes;
  size_t size;
  const char* source;  // under resources/
  size_t expected_size;
  const char* line_end;
};

// Built when asked, as the sizes are constants of other files.
std::vector<EmbeddedPage> Pages() {
  return {
      {"GamebarUsagePage", GamebarUsagePage, GamebarUsagePage_size, "gamebar_usage_page.html",
       31923, "\r\n"},
      {"BlockedProcessPage", BlockedProcessPage, BlockedProcessPage_size,
       "blocked_process_page.html", 32011, "\r\n"},
      {"NetworkErrorPage", NetworkErrorPage, NetworkErrorPage_size, "network_error_page.html",
       31670, "\n"},
  };
}

std::string ReadSource(const std::string& name) {
  std::ifstream file(std::string(ORVEL_RESOURCES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(EmbeddedPageTest, EachIsItsSourceFileOfTheKnownSizeWithOneKindOfLineEnd) {
  for (const EmbeddedPage& p : Pages()) {
    SCOPED_TRACE(p.name);
    const std::string page(p.bytes, p.size);
    EXPECT_EQ(page.size(), p.expected_size);
    EXPECT_EQ(p.bytes[p.size], '\0');
    EXPECT_EQ(page, ReadSource(p.source));
    const std::string line_end = p.line_end;
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>" + line_end));
    EXPECT_TRUE(page.ends_with("</html>" + line_end));
    const bool crlf = line_end == "\r\n";
    for (size_t i = 0; i < page.size(); ++i) {
      if (page[i] == '\n') {
        ASSERT_EQ(i > 0 && page[i - 1] == '\r', crlf) << "line end at " << i;
      }
      if (page[i] == '\r') {
        ASSERT_TRUE(crlf && i + 1 < page.size() && page[i + 1] == '\n') << "bare CR at " << i;
      }
    }
  }
}

}  // namespace
