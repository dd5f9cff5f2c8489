/*
 * Checks the command-line object: how a text splits into program, switches and arguments, how
 * switch names are matched and replaced, that string output parses back to the same values, that
 * copies are independent, and how the global line behaves. The parameterized test compares every
 * part of one parsed text with a ParseCase. The single tests then drive the mutation and copy
 * methods. The global-line test fills and clears the global line through cef_sim hooks.
 */
#include <gtest/gtest.h>

#include "platform/cef/cef_command_line.h"
#include "platform/cef/sim/command_line_sim.h"

namespace {

// One expectation: input text, expected program, expected switches as name and value pairs ("" for
// a bare switch), and expected plain arguments in order.
struct ParseCase {
  const char* text;
  const char* program;
  std::vector<std::pair<std::string, std::string>> switches;
  std::vector<std::string> arguments;
};

class CommandLineParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParseTest, SplitsProgramSwitchesAndArguments) {
  const ParseCase& c = GetParam();
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  cl->InitFromString(c.text);
  EXPECT_EQ(cl->GetProgram().ToString(), c.program);
  CefCommandLine::SwitchMap switches;
  cl->GetSwitches(switches);
  // The count check catches extra switches, which the per-name lookups below would not notice.
  ASSERT_EQ(switches.size(), c.switches.size()) << c.text;
  for (const auto& [name, value] : c.switches) {
    EXPECT_TRUE(cl->HasSwitch(name)) << name;
    // The expected names are lower case, so these lookups also exercise case-insensitive matching.
    EXPECT_EQ(cl->GetSwitchValue(name).ToString(), value) << name;
  }
  CefCommandLine::ArgumentList arguments;
  cl->GetArguments(arguments);
  ASSERT_EQ(arguments.size(), c.arguments.size()) << c.text;
  for (size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(arguments[i].ToString(), c.arguments[i]);
  // HasArguments must agree with whether any plain argument was expected.
  EXPECT_EQ(cl->HasArguments(), !c.arguments.empty());
}

// Cases worth tracing: "--Type=Renderer" gives switch "type" with value "Renderer", so only the
// name is folded. "--url=a=b" splits at the first "=" only, and "-single" and "/win" are switches
// too. "--" ends switch parsing, so "--b" after it is an argument and a trailing "--" yields
// nothing. A lone "-" is an argument. In the backslash case, \" is a literal quote, backslashes
// not before a quote stay, and "c\\" closes as c\.
INSTANTIATE_TEST_SUITE_P(
    Texts, CommandLineParseTest,
    ::testing::Values(
        ParseCase{"", "", {}, {}},
        ParseCase{"   ", "", {}, {}},
        ParseCase{"app.exe", "app.exe", {}, {}},
        ParseCase{R"("C:\Program Files\Orvel\app.exe" --kiosk)",
                  R"(C:\Program Files\Orvel\app.exe)", {{"kiosk", ""}}, {}},
        ParseCase{"app --Type=Renderer --lang=de-DE page.html", "app",
                  {{"type", "Renderer"}, {"lang", "de-DE"}}, {"page.html"}},
        ParseCase{"app --url=a=b -single /win", "app",
                  {{"url", "a=b"}, {"single", ""}, {"win", ""}}, {}},
        ParseCase{R"(app "--title=two words" "x y")", "app", {{"title", "two words"}}, {"x y"}},
        ParseCase{R"(app --q=\"quoted\" a\\b "c\\")", "app", {{"q", "\"quoted\""}},
                  {R"(a\\b)", R"(c\)"}},
        ParseCase{"app --a -- --b c", "app", {{"a", ""}}, {"--b", "c"}},
        // Only spaces and tabs separate tokens, as for CommandLineToArgvW.
        ParseCase{"app --text=one\ntwo\r\nthree\tlast", "app", {{"text", "one\ntwo\r\nthree"}},
                  {"last"}},
        ParseCase{"app - --", "app", {}, {"-"}}));

TEST(CefCommandLineTest, SwitchNamesIgnoreCase) {
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  // Case is ignored on both the stored and the queried name, but a prefix such as
  // "remote-debugging" does not match, and a missing switch reads as "".
  cl->InitFromString("app --Remote-Debugging-Port=9222");
  EXPECT_TRUE(cl->HasSwitch("remote-debugging-port"));
  EXPECT_TRUE(cl->HasSwitch("REMOTE-DEBUGGING-PORT"));
  EXPECT_EQ(cl->GetSwitchValue("Remote-debugging-port").ToString(), "9222");
  EXPECT_FALSE(cl->HasSwitch("remote-debugging"));
  EXPECT_EQ(cl->GetSwitchValue("missing").ToString(), "");
}

TEST(CefCommandLineTest, AppendedSwitchReplacesEarlierValue) {
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  cl->InitFromString("app --remote-debugging-port=9222 --kiosk page");
  // Re-appending an existing switch under any case replaces its value in place; a new switch goes
  // after the existing switches but before the argument "page".
  cl->AppendSwitchWithValue("Remote-Debugging-Port", "-1");
  cl->AppendSwitch("use-alloy-style");
  cl->AppendSwitch("kiosk");
  EXPECT_EQ(cl->GetSwitchValue("remote-debugging-port").ToString(), "-1");
  EXPECT_EQ(cl->GetCommandLineString().ToString(),
            "app --remote-debugging-port=-1 --kiosk --use-alloy-style page");
  std::vector<CefString> argv;
  cl->GetArgv(argv);
  // Five entries: program, the three switches in order, then "page", so argv[1] shows the replaced
  // value at its original position.
  ASSERT_EQ(argv.size(), 5u);
  EXPECT_EQ(argv[1].ToString(), "--remote-debugging-port=-1");
}

TEST(CefCommandLineTest, StringRoundTripKeepsQuotedValues) {
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  cl->SetProgram(R"(C:\Program Files\app.exe)");
  // Embedded quotes and, below, a trailing backslash are what the string output must escape for
  // the parse to restore them exactly.
  cl->AppendSwitchWithValue("title", "say \"hi\" now");
  cl->AppendSwitchWithValue("dir", R"(C:\temp dir\)");
  // Starts with "--", yet after the round trip it must come back as an argument, not a switch.
  cl->AppendArgument("--not-a-switch");
  CefRefPtr<CefCommandLine> again = CefCommandLine::CreateCommandLine();
  again->InitFromString(cl->GetCommandLineString());
  EXPECT_EQ(again->GetProgram().ToString(), R"(C:\Program Files\app.exe)");
  EXPECT_EQ(again->GetSwitchValue("title").ToString(), "say \"hi\" now");
  EXPECT_EQ(again->GetSwitchValue("dir").ToString(), R"(C:\temp dir\)");
  CefCommandLine::ArgumentList arguments;
  again->GetArguments(arguments);
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(arguments[0].ToString(), "--not-a-switch");
}

TEST(CefCommandLineTest, CopyIsIndependent) {
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  const char* argv[] = {"app", "--a=1"};
  cl->InitFromArgv(2, argv);
  CefRefPtr<CefCommandLine> copy = cl->Copy();
  // Changing the copy must leave the original's value untouched.
  copy->AppendSwitchWithValue("a", "2");
  EXPECT_EQ(cl->GetSwitchValue("a").ToString(), "1");
  EXPECT_EQ(copy->GetSwitchValue("a").ToString(), "2");
}

TEST(CefCommandLineTest, GlobalCommandLineIsReadOnlyAndSetByTheEngine) {
  cef_sim::SetGlobalCommandLine({"app", "--initial-show-state=maximized"});
  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  EXPECT_TRUE(global->IsReadOnly());
  EXPECT_EQ(global->GetSwitchValue("initial-show-state").ToString(), "maximized");
  // Appending to a read-only line is ignored without error, as the next check shows.
  global->AppendSwitch("other");
  EXPECT_FALSE(global->HasSwitch("other"));
  // Clears the global state so later tests start with no switches.
  cef_sim::ResetGlobalCommandLine();
  EXPECT_FALSE(CefCommandLine::GetGlobalCommandLine()->HasSwitches());
}

}  // namespace
