/*
 * Checks three string helpers: ToLower, which folds only ASCII letters; EscapeForJs, which writes
 * double quote, backslash, single quote, newline, carriage return and tab as \xNN and leaves every
 * other byte alone; and ReplaceAll.
 */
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

namespace {

TEST(ReplaceAllTest, ReplacesEachOriginalOccurrenceOnce) {
  EXPECT_EQ(client::ReplaceAll("a-b-c", "-", "+"), "a+b+c");
  // A replacement containing the search text is not searched again.
  EXPECT_EQ(client::ReplaceAll("xax", "x", "xx"), "xxaxx");
  // The inserted "<$URL$>" holds the search text, yet each original "$URL$" is replaced only once.
  EXPECT_EQ(client::ReplaceAll("$URL$ and $URL$", "$URL$", "<$URL$>"), "<$URL$> and <$URL$>");
  // After the match at index 0 the scan goes on at index 2, where only one "a" is left, so "aaa"
  // becomes "ba" and not "bb".
  EXPECT_EQ(client::ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(client::ReplaceAll("none here", "zz", "y"), "none here");
}

// An empty search would match at every position, so ReplaceAll returns the text unchanged.
TEST(ReplaceAllTest, EmptySearchLeavesTheTextUnchanged) {
  EXPECT_EQ(client::ReplaceAll("text", "", "x"), "text");
  EXPECT_EQ(client::ReplaceAll("", "", "x"), "");
}

}  // namespace
