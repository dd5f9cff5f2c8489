// The matching rules and the process-list message, apart from the platform.
#include "lockdown/orvel_process_rules.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <stdexcept>

#include "lockdown/orvel_process_list.h"

namespace {

using orvel_process_rules::Bounds;
using orvel_process_rules::ElementFacts;
using orvel_process_rules::MatchedProcess;
using orvel_process_rules::WindowFacts;

// Malformed input is dropped without losing the characters around it: a byte that can never
// appear, a lead byte with its sequence cut short, an overlong form, an encoded surrogate, and a
// stray continuation byte. Well-formed two- and four-byte sequences become their code points.
TEST(ProcessRulesTest, Utf8ToWideSkipsInvalidSequences) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  const Case cases[] = {
      {"chat.exe", L"chat.exe"},
      {"\xC3\xA4rger", L"\u00e4rger"},
      {"a\xFF" "b", L"ab"},                      // invalid byte
      {"a\xC3" "b", L"ab"},                      // cut sequence
      {"a\xC0\xAF" "b", L"ab"},                  // overlong form
      {"a\xED\xA0\x80" "b", L"ab"},              // surrogate
      {"\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},
      {"x\x80", L"x"},                           // stray continuation byte
  };
  for (const Case& c : cases) EXPECT_EQ(orvel_process_rules::Utf8ToWide(c.utf8), c.wide);
  // The reverse direction on a path that mixes ASCII with a non-ASCII letter.
  EXPECT_EQ(orvel_process_rules::WideToUtf8(L"C:\\\u00c4pps\\a.exe"), "C:\\\xC3\x84pps\\a.exe");
}

// The configured entry is returned as written, and the first in list order wins, so "Notepad.EXE"
// beats "notepad.exe". "chat" does not match chat.exe, because the whole name must be equal. An
// empty entry matches only an empty executable name, while an empty description is never matched.
TEST(ProcessRulesTest, NamesAndDescriptions) {
  const std::vector<std::string> names = {"", "Notepad.EXE", "notepad.exe", "chat"};
  EXPECT_EQ(orvel_process_rules::MatchExecutableName(L"NOTEPAD.exe", names), "Notepad.EXE");
  EXPECT_EQ(orvel_process_rules::MatchExecutableName(L"chat.exe", names), std::nullopt);
  EXPECT_EQ(orvel_process_rules::MatchExecutableName(L"", names), "")
      << "an empty name matches only an empty executable name";
  EXPECT_EQ(orvel_process_rules::MatchDescription(L"", {"", "x"}), std::nullopt)
      << "an empty description is skipped";
  EXPECT_EQ(orvel_process_rules::MatchDescription(L"Screen Recorder", {"screen", "SCREEN RECORDER"}),
            "SCREEN RECORDER");
}

// Window facts read as visible, minimised, cloaked, bounds and owner PID, and bounds as left, top,
// right and bottom. A window counts only if it is visible, not minimised, not cloaked, has
// positive width and height, and belongs to a nonzero PID in the matched list. The result points
// into that list.
TEST(ProcessRulesTest, WhichWindowsShowAMatchedProcess) {
  const std::vector<MatchedProcess> matched = {{7, "chat.exe"}, {9, "notes.exe"}};
  const Bounds area{0, 0, 100, 100};
  struct Case {
    const char* label;
    WindowFacts window;
    const char* expected;
  };
  const Case cases[] = {
      {"visible", {true, false, false, area, 9}, "notes.exe"},
      {"hidden", {false, false, false, area, 9}, nullptr},
      {"minimised", {true, true, false, area, 9}, nullptr},
      {"cloaked", {true, false, true, area, 9}, nullptr},
      {"no width", {true, false, false, {10, 0, 10, 100}, 9}, nullptr},
      {"no height", {true, false, false, {0, 50, 100, 50}, 9}, nullptr},
      {"inverted", {true, false, false, {100, 0, 0, 100}, 9}, nullptr},
      {"process 0", {true, false, false, area, 0}, nullptr},
      {"other process", {true, false, false, area, 8}, nullptr},
  };
  for (const Case& c : cases) {
    const MatchedProcess* found = orvel_process_rules::MatchWindow(c.window, matched);
    if (c.expected) {
      ASSERT_NE(found, nullptr) << c.label;
      EXPECT_EQ(found->name, c.expected) << c.label;
    } else {
      EXPECT_EQ(found, nullptr) << c.label;
    }
  }
  // PID 0 is rejected even when the matched list holds an entry with PID 0.
  EXPECT_EQ(orvel_process_rules::MatchWindow({true, false, false, area, 0}, {{0, "zero"}}), nullptr);
}

// An element counts only if its process ID is present and positive, its rectangle is present and
// has an area, and the ID belongs to a matched process.
TEST(ProcessRulesTest, WhichElementsShowAMatchedProcess) {
  const std::vector<MatchedProcess> matched = {{7, "chat.exe"}};
  const Bounds area{0, 0, 10, 10};
  struct Case {
    const char* label;
    ElementFacts element;
    bool expected;
  };
  const Case cases[] = {
      {"readable", {7, area}, true},
      {"no id", {std::nullopt, area}, false},
      {"id 0", {0, area}, false},
      {"negative id", {-7, area}, false},
      {"no rectangle", {7, std::nullopt}, false},
      {"empty rectangle", {7, Bounds{0, 0, 0, 10}}, false},
      {"other process", {8, area}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orvel_process_rules::MatchElement(c.element, matched) != nullptr, c.expected)
        << c.label;
  }
}

// Array order is kept. Numbers and booleans become their text, so 1.5 gives "1.5" and true gives
// "true", and null gives an empty string. A section field that is not an array is read as empty,
// and unknown keys at any level are ignored.
TEST(ProcessListTest, ReadsBothSectionsInArrayOrder) {
  const ProcessLists lists = ReadProcessLists(
      "{\"blocked\":{\"always\":{\"names\":[\"b.exe\",\"a.exe\"],\"descriptions\":[\"D\",1.5]},"
      "\"standardMode\":{\"names\":[true,null],\"descriptions\":\"not an array\"},"
      "\"other\":{}},\"extra\":1}");
  EXPECT_EQ(lists.always_names, (std::vector<std::string>{"b.exe", "a.exe"}));
  EXPECT_EQ(lists.always_descriptions, (std::vector<std::string>{"D", "1.5"}));
  EXPECT_EQ(lists.standard_mode_names, (std::vector<std::string>{"true", ""}));
  EXPECT_TRUE(lists.standard_mode_descriptions.empty());
}

// Each of these is read as empty lists without an error, including "null", sections of the wrong
// type, and a comment before the object.
TEST(ProcessListTest, EmptyShapesGiveEmptyLists) {
  for (const char* text : {"", "{}", "null", "{\"blocked\":[]}", "{\"blocked\":{\"always\":5}}",
                           "/* note */ {\"blocked\":{}}"}) {
    const ProcessLists lists = ReadProcessLists(text);
    EXPECT_TRUE(lists.always_names.empty() && lists.always_descriptions.empty() &&
                lists.standard_mode_names.empty() && lists.standard_mode_descriptions.empty())
        << text;
  }
}

// Text that fails to parse throws std::runtime_error, and rfind at position 0 checks that its
// message starts with the parse prefix. A root of the wrong type or an element that cannot become
// text throws Json::LogicError instead. The detector turns both kinds into a refused list.
TEST(ProcessListTest, MalformedTextsThrow) {
  try {
    ReadProcessLists("{\"blocked\":");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("JSON parse error: ", 0), 0u);
  }
  EXPECT_THROW(ReadProcessLists("[1]"), Json::LogicError);
  EXPECT_THROW(ReadProcessLists("{\"blocked\":{\"always\":{\"names\":[[1]]}}}"), Json::LogicError);
}

}  // namespace
