#include <gtest/gtest.h>

#include "shell/util_win.h"

namespace {

TEST(ToLowerTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(client::ToLower("AllowAltTab"), "allowalttab");
  EXPECT_EQ(client::ToLower("PRÜFUNG-42"), "prÜfung-42");  // UTF-8 bytes stay as they are
}

TEST(EscapeForJsTest, EscapesTheSixCharactersAndNothingElse) {
  EXPECT_EQ(client::EscapeForJs("a\"b\\c\nd"), "a\\x22b\\x5cc\\x0ad");
  EXPECT_EQ(client::EscapeForJs("'\r\t"), "\\x27\\x0d\\x09");
  EXPECT_EQ(client::EscapeForJs("plain text ü \x01"), "plain text ü \x01");
}

}  // namespace
