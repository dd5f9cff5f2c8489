// Scans over simulated process tables: which processes count as blocked in each section, what the
// log says, and how failures of the platform end a scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/objbase.h"
#include "platform/win/sim/com_sim.h"
#include "platform/win/sim/process_sim.h"
#include "platform/win/uiautomation.h"
#include "platform/win/winerror.h"
#include "tests/lockdown/process/process_world.h"

namespace {

using process_world::Process;
using process_world::ProcessWorldTest;
using process_world::Shows;
using win_sim::ProcessCall;
using win_sim::UiaCall;

// Builds a process-list message with only one section filled. The caller passes the array elements
// as raw JSON, so numbers and booleans can be sent unquoted. For example, ListMessage("always",
// "\"a.exe\"", "") gives {"blocked":{"always":{"names":["a.exe"],"descriptions":[]}}}. The other
// section is absent, so every test that uses this helper leaves it empty.
std::string ListMessage(const char* section, const std::string& names,
                        const std::string& descriptions) {
  return std::string("{\"blocked\":{\"") + section + "\":{\"names\":[" + names +
         "],\"descriptions\":[" + descriptions + "]}}}";
}

// One parameter row for the scan tests: the processes to add, the raw names and descriptions to
// send, and what the scan should return.
struct BlockedCase {
  const char* label;
  std::vector<Process> processes;
  std::string names;         // JSON array elements
  std::string descriptions;  // JSON array elements
  // The scan returns the configured entry as it was written in the list, not the running process's
  // own name. For example, notepad.exe running against "NOTEPAD.EXE" yields "NOTEPAD.EXE".
  // std::nullopt means nothing counts as blocked.
  std::optional<std::string> expected;
};

// Lets googletest show a failing row by its label instead of a byte dump of the struct.
void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.label; }

class AlwaysScanTest : public ProcessWorldTest,
                       public ::testing::WithParamInterface<BlockedCase> {};

// Fills the simulated process table, loads a list whose only filled section is "always", and
// expects ScanAlways to return the case's expected entry. ScanStandardMode must find nothing,
// because the "standardMode" section of the same message is empty.
TEST_P(AlwaysScanTest, FindsWhatIsForbiddenWhenever) {
  const BlockedCase& c = GetParam();
  for (const Process& process : c.processes) process_world::Add(process);
  // ASSERT rather than EXPECT, so that a refused message stops the case before the scans run
  // against stale lists.
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", c.names, c.descriptions)));
  EXPECT_EQ(ScanAlways(), c.expected);
  EXPECT_EQ(ScanStandardMode(), std::nullopt) << "the other section is empty";
}

// The rows pin the rules of the always scan. Only ASCII letters ignore case. A name must equal the
// whole executable name: no substrings, folders, wildcards or missing extensions. The first
// configured name in list order wins, even when its process comes later in the table. Every
// process is checked for a name before any description is tried. Empty configured descriptions
// never match. Numbers and booleans in the list are compared as their text. No window is needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlwaysScanTest,
    ::testing::Values(
        BlockedCase{"name_in_other_letter_case",
                    {{11, L"notepad.exe", L"Notepad"}},
                    "\"NOTEPAD.EXE\"",
                    "",
                    "NOTEPAD.EXE"},
        BlockedCase{"no_window_needed",
                    {{11, L"cheat.exe", L"", Shows::kNothing}},
                    "\"cheat.exe\"",
                    "",
                    "cheat.exe"},
        BlockedCase{"name_without_extension_matches_nothing",
                    {{11, L"notepad.exe", L""}},
                    "\"notepad\"",
                    "",
                    std::nullopt},
        BlockedCase{"no_substring_or_folder",
                    {{11, L"notepad.exe", L""}},
                    "\"pad.exe\",\"C:\\\\Windows\\\\notepad.exe\",\"notepad.*\"",
                    "",
                    std::nullopt},
        BlockedCase{"non_ascii_letters_keep_their_case",
                    {{11, L"\u00c4rger.exe", L""}},
                    "\"\u00e4rger.exe\"",
                    "",
                    std::nullopt},
        BlockedCase{"non_ascii_name_as_sent",
                    {{11, L"\u00e4rger.exe", L""}},
                    "\"\u00c4RGER.EXE\",\"\u00e4rger.EXE\"",
                    "",
                    "\u00e4rger.EXE"},
        BlockedCase{"first_configured_name_in_list_order_wins",
                    {{11, L"a.exe", L""}, {12, L"b.exe", L""}},
                    "\"b.exe\",\"a.exe\"",
                    "",
                    "a.exe"},
        BlockedCase{"description_when_no_name_matches",
                    {{11, L"renamed.exe", L"Screen Recorder"}},
                    "\"recorder.exe\"",
                    "\"screen recorder\"",
                    "screen recorder"},
        BlockedCase{"empty_configured_description_is_skipped",
                    {{11, L"nodesc.exe", L""}, {12, L"x.exe", L"X"}},
                    "",
                    "\"\"",
                    std::nullopt},
        BlockedCase{"name_beats_description_of_an_earlier_process",
                    {{11, L"recorder.exe", L"Screen Recorder"}, {12, L"chat.exe", L"Chat"}},
                    "\"chat.exe\"",
                    "\"Screen Recorder\"",
                    "chat.exe"},
        BlockedCase{"numbers_and_booleans_become_text",
                    {{11, L"42", L""}, {12, L"true", L""}},
                    "42",
                    "true",
                    "42"},
        BlockedCase{"nothing_running_that_is_listed",
                    {{11, L"explorer.exe", L"Windows Explorer"}},
                    "\"chat.exe\"",
                    "\"Chat\"",
                    std::nullopt}));

class StandardModeScanTest : public ProcessWorldTest,
                             public ::testing::WithParamInterface<BlockedCase> {};

// Same shape as the always test, but the list goes into "standardMode". The scan must also leave
// the COM initialisation depth at zero afterwards.
TEST_P(StandardModeScanTest, FindsWhatShowsItselfInStrictMode) {
  const BlockedCase& c = GetParam();
  for (const Process& process : c.processes) process_world::Add(process);
  ASSERT_TRUE(
      ProcessDetector::SetProcessList(ListMessage("standardMode", c.names, c.descriptions)));
  EXPECT_EQ(ScanStandardMode(), c.expected);
  EXPECT_EQ(ScanAlways(), std::nullopt) << "the other section is empty";
  // Every CoInitializeEx the scan makes must be undone by the time it returns.
  EXPECT_EQ(win_sim::ComInitializeDepth(), 0);
}

// A listed process counts in this section only if it shows something. That means a visible window
// that is not minimised or cloaked and has an area, a visible child window, or an on-screen
// automation element with an area. A visible window of an unlisted process does not count, and a
// description match also needs a window.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandardModeScanTest,
    ::testing::Values(
        BlockedCase{"visible_window", {{21, L"Chat.exe", L"", Shows::kVisibleWindow}},
                    "\"chat.exe\"", "", "chat.exe"},
        BlockedCase{"minimised_window", {{21, L"chat.exe", L"", Shows::kMinimisedWindow}},
                    "\"chat.exe\"", "", std::nullopt},
        BlockedCase{"cloaked_window", {{21, L"chat.exe", L"", Shows::kCloakedWindow}},
                    "\"chat.exe\"", "", std::nullopt},
        BlockedCase{"window_without_area", {{21, L"chat.exe", L"", Shows::kEmptyWindow}},
                    "\"chat.exe\"", "", std::nullopt},
        BlockedCase{"hidden_window", {{21, L"chat.exe", L"", Shows::kHiddenWindow}},
                    "\"chat.exe\"", "", std::nullopt},
        BlockedCase{"no_window_at_all", {{21, L"chat.exe", L"", Shows::kNothing}},
                    "\"chat.exe\"", "", std::nullopt},
        BlockedCase{"visible_child_window_only", {{21, L"chat.exe", L"", Shows::kChildWindow}},
                    "\"chat.exe\"", "", "chat.exe"},
        BlockedCase{"automation_element_only", {{21, L"chat.exe", L"", Shows::kElement}},
                    "\"chat.exe\"", "", "chat.exe"},
        BlockedCase{"offscreen_element", {{21, L"chat.exe", L"", Shows::kOffscreenElement}},
                    "\"chat.exe\"", "", std::nullopt},
        BlockedCase{"element_without_area", {{21, L"chat.exe", L"", Shows::kEmptyElement}},
                    "\"chat.exe\"", "", std::nullopt},
        BlockedCase{"by_description_with_window",
                    {{21, L"x1.exe", L"Remote Desk", Shows::kVisibleWindow}},
                    "", "\"remote desk\"", "remote desk"},
        BlockedCase{"window_of_an_unlisted_process",
                    {{21, L"chat.exe", L"", Shows::kNothing},
                     {22, L"editor.exe", L"", Shows::kVisibleWindow}},
                    "\"chat.exe\"", "", std::nullopt},
        BlockedCase{"name_and_description_matching_different_processes",
                    {{21, L"one.exe", L"Desc One", Shows::kVisibleWindow},
                     {22, L"two.exe", L"", Shows::kVisibleWindow}},
                    "\"two.exe\"", "\"Desc One\"", "two.exe"}));

// Both processes are listed and both show a visible window. Because of front-first testing,
// second.exe wins even though first.exe comes first in the list and in the table. The log line
// carries the configured name, the PID and the window handle.
TEST_F(ProcessWorldTest, StandardModeWindowOrderDecidesBetweenTwoMatchedProcesses) {
  // Windows are tested front first: the one created last is in front.
  process_world::Add({31, L"first.exe", L"", Shows::kVisibleWindow});
  process_world::Add({32, L"second.exe", L"", Shows::kVisibleWindow});
  ASSERT_TRUE(ProcessDetector::SetProcessList(
      ListMessage("standardMode", "\"first.exe\",\"second.exe\"", "")));
  // The capture starts after the list is loaded, so it records only the lines of the scan.
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(ScanStandardMode(), "second.exe");
  EXPECT_TRUE(log.Contains("PDW Window: Found Match: [second.exe] --- PID: [32] --- HWND: ["));
}

// No process shows a window, so the scan falls through to the automation search. The test checks
// that a single FindFirst is built. It ORs the process IDs of the matched processes in table order
// (41, then 43), leaves out the unlisted 42, and ANDs in IsOffscreen=false.
TEST_F(ProcessWorldTest, UiaSearchAsksForVisibleElementsOfTheMatchedProcessesInOrder) {
  process_world::Add({41, L"a.exe", L"", Shows::kNothing});
  process_world::Add({42, L"b.exe", L"", Shows::kNothing});
  process_world::Add({43, L"c.exe", L"", Shows::kNothing});
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("standardMode", "\"a.exe\",\"c.exe\"", "")));
  cef_sim::ScopedLogCapture log;
  // The simulated tree holds no element for these processes, so the search returns nothing and the
  // window log line still reports no find.
  EXPECT_EQ(ScanStandardMode(), std::nullopt);
  EXPECT_EQ(win_sim::UiaSearches(),
            std::vector<std::string>{"FindFirst ((ProcessId=41 OR ProcessId=43) AND IsOffscreen=false)"});
  EXPECT_TRUE(log.Contains("PDW Window: Nothing found"));
}

// Process 51's first element has no area, so the FindFirst result cannot be used. A second element
// for the same PID, 55 by 55 pixels, is reachable only through the FindAll fallback.
TEST_F(ProcessWorldTest, UiaFallsBackToFindAllWhenTheFirstElementHasNoArea) {
  process_world::Add({51, L"chat.exe", L"", Shows::kEmptyElement});
  win_sim::AddAutomationElement({51, RECT{5, 5, 60, 60}, false, {}});
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("standardMode", "\"chat.exe\"", "")));
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(ScanStandardMode(), "chat.exe");
  // Two searches: the first FindFirst, then the FindAll that finds the usable element.
  EXPECT_EQ(win_sim::UiaSearches().size(), 2u);
  EXPECT_TRUE(log.Contains("PDW UIA: Found Match: [chat.exe] --- PID: [51]"));
}

// Each round first loads a list that would block chat.exe, then replaces it with an empty shape.
// The replacement must be accepted and must clear the earlier list. The inputs are empty text, an
// empty object, "blocked" as an array, and a section as an array.
TEST_F(ProcessWorldTest, EmptyListsScanNothing) {
  process_world::Add({61, L"chat.exe", L"Chat", Shows::kVisibleWindow});
  for (const char* text : {"", "{}", "{\"blocked\":[]}", "{\"blocked\":{\"always\":[]}}"}) {
    ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "\"chat.exe\"", "")));
    ASSERT_TRUE(ProcessDetector::SetProcessList(text)) << text;
    EXPECT_EQ(ScanAlways(), std::nullopt) << text;
    EXPECT_EQ(ScanStandardMode(), std::nullopt) << text;
  }
  // With both lists empty, no scan ever asks for the process table. The counter covers all four
  // rounds.
  EXPECT_EQ(win_sim::ProcessCallCount(ProcessCall::kGetForProcesses), 0)
      << "no enumeration without lists";
}

// A list that blocks chat.exe is loaded first. Each malformed text must then be refused, logged at
// error level without echoing the text, and must leave the earlier list in force. Nested arrays
// and objects are refused as elements, unlike numbers and booleans, which are turned into text.
TEST_F(ProcessWorldTest, MalformedListKeepsTheListsAsTheyWere) {
  process_world::Add({71, L"chat.exe", L"", Shows::kVisibleWindow});
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "\"chat.exe\"", "")));
  const char* malformed[] = {
      "{\"blocked\":",                                        // not JSON
      "not json at all <script>",                             // not JSON
      "[1,2]",                                                // root of the wrong type
      "42",                                                   // root of the wrong type
      "{\"blocked\":{\"always\":{\"names\":[[\"nested\"]]}}}",  // an element that is no text
      "{\"blocked\":{\"always\":{\"names\":[{}]}}}",
  };
  for (const char* text : malformed) {
    cef_sim::ScopedLogCapture log;
    EXPECT_FALSE(ProcessDetector::SetProcessList(text)) << text;
    EXPECT_TRUE(log.Contains("process list refused", cef_logging::LOGGING_ERROR)) << text;
    // Every captured record is searched, so no log line at any level may contain the raw message.
    for (const auto& record : log.records()) {
      EXPECT_EQ(record.message.find(text), std::string::npos) << "the text stays out of the log";
    }
    // Checked after each refusal, so a single bad message can never turn blocking off.
    EXPECT_EQ(ScanAlways(), "chat.exe") << "blocking stays on after " << text;
  }
}

// Four rounds with the log cleared between them. A name match logs the configured spelling and the
// PID at info level. A description match first logs that no executable matched. A list without
// names or without descriptions logs that part as not requested. mute.exe has an empty
// description, so "Slides" matches nothing.
TEST_F(ProcessWorldTest, LogLinesOfTheAlwaysScan) {
  process_world::Add({81, L"zoom.exe", L"Meetings"});
  process_world::Add({82, L"mute.exe", L""});
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "\"ZOOM.exe\"", "")));
  EXPECT_EQ(ScanAlways(), "ZOOM.exe");
  EXPECT_TRUE(log.Contains("PDW: Found Name: [ZOOM.exe] --- PID: [81]", cef_logging::LOGGING_INFO));

  log.Clear();
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "\"teams.exe\"", "\"Meetings\"")));
  EXPECT_EQ(ScanAlways(), "Meetings");
  EXPECT_TRUE(log.Contains("PDW Exec: Nothing found"));
  EXPECT_TRUE(log.Contains("PDW: Found Description: [Meetings] --- PID: [81]"));

  log.Clear();
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "", "\"Slides\"")));
  EXPECT_EQ(ScanAlways(), std::nullopt);
  EXPECT_TRUE(log.Contains("PDW: No Processes Requested"));
  EXPECT_TRUE(log.Contains("PDW Desc: Nothing found"));

  log.Clear();
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "\"teams.exe\"", "")));
  EXPECT_EQ(ScanAlways(), std::nullopt);
  EXPECT_TRUE(log.Contains("PDW: No Descriptions Requested"));
}

// Each process has a version block describing "Target" at its image path, yet none matches,
// because the path step fails first. The first process is denied, the second's image-name request
// fails with error 31, and the third has an empty path. Only the second and third cases have
// asserted warnings.
TEST_F(ProcessWorldTest, ProcessImageFailuresGiveNoDescription) {
  win_sim::SimulatedProcess denied{91, L"guarded.exe", L"C:\\Apps\\guarded.exe", false, 0};
  win_sim::SimulatedProcess failing{92, L"odd.exe", L"C:\\Apps\\odd.exe", true, 31};
  win_sim::SimulatedProcess pathless{93, L"nopath.exe", L"", true, 0};
  for (const auto& p : {denied, failing, pathless}) {
    win_sim::AddProcess(p);
    // Registering the description under each path makes sure the nullopt comes from the path step
    // and not from a missing version block.
    win_sim::SetFileVersionInfo(p.image_path, win_sim::VersionInfoWithDescription(L"Target"));
  }
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "", "\"Target\"")));
  EXPECT_EQ(ScanAlways(), std::nullopt);
  EXPECT_TRUE(log.Contains("PDW: Process Image Name Request failed: GetLastError=31",
                           cef_logging::LOGGING_WARNING));
  EXPECT_TRUE(log.Contains("PDW: Path Empty: PID: [93]", cef_logging::LOGGING_WARNING));
}

// Each append adds 22 characters to the three of "C:\". The loop stops at 3 + 22 × 14 = 311, so
// the full path is 319 characters, beyond MAX_PATH (260). The description must still be read.
TEST_F(ProcessWorldTest, ImagePathsLongerThanMaxPathAreRead) {
  std::wstring folder = L"C:\\";
  while (folder.size() < 300) folder += L"very long folder name\\";
  win_sim::AddProcess({101, L"deep.exe", folder + L"deep.exe", true, 0});
  win_sim::SetFileVersionInfo(folder + L"deep.exe", win_sim::VersionInfoWithDescription(L"Deep"));
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "", "\"Deep\"")));
  EXPECT_EQ(ScanAlways(), "Deep");
}

// Four version blocks: a fails to read with ERROR_ACCESS_DENIED (5), b has no translation list, c
// lists one translation, and d has two. None of a, b or c yields a matching "Target".
TEST_F(ProcessWorldTest, VersionBlockFailuresGiveNoDescription) {
  win_sim::FileVersionInfo unreadable = win_sim::VersionInfoWithDescription(L"Target");
  unreadable.read_error = ERROR_ACCESS_DENIED;
  win_sim::FileVersionInfo no_translations = win_sim::VersionInfoWithDescription(L"Target");
  no_translations.has_translations = false;
  win_sim::FileVersionInfo other_table = win_sim::VersionInfoWithDescription(L"Target");
  // String-table keys join the language and the code page of a translation as four lowercase hex
  // digits each. For example, {0x0409, 0x04B0} gives "040904b0", the key used just below.
  other_table.translations = {{0x0407, 0x04B0}};
  win_sim::FileVersionInfo second_translation;
  second_translation.translations = {{0x0409, 0x04B0}, {0x0407, 0x04E4}};
  second_translation.string_tables[L"040904b0"][L"FileDescription"] = L"";
  second_translation.string_tables[L"040704e4"][L"FileDescription"] = L"Zweite";

  win_sim::AddProcess({111, L"a.exe", L"C:\\A\\a.exe", true, 0});
  win_sim::AddProcess({112, L"b.exe", L"C:\\B\\b.exe", true, 0});
  win_sim::AddProcess({113, L"c.exe", L"C:\\C\\c.exe", true, 0});
  win_sim::AddProcess({114, L"d.exe", L"C:\\D\\d.exe", true, 0});
  win_sim::SetFileVersionInfo(L"C:\\A\\a.exe", unreadable);
  win_sim::SetFileVersionInfo(L"C:\\B\\b.exe", no_translations);
  win_sim::SetFileVersionInfo(L"C:\\C\\c.exe", other_table);
  win_sim::SetFileVersionInfo(L"C:\\D\\d.exe", second_translation);

  cef_sim::ScopedLogCapture log;
  // d's first table holds an empty description, so the scan moves on to the second translation.
  // "Zweite" there matches the configured "zweite" regardless of case, and the configured spelling
  // is what comes back.
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "", "\"Target\",\"zweite\"")));
  EXPECT_EQ(ScanAlways(), "zweite") << "the first non-empty description of the translations";
  EXPECT_TRUE(log.Contains("PDW: GetFileVersionInfoW failed for: [C:\\A\\a.exe] GetLastError=5",
                           cef_logging::LOGGING_WARNING));
  EXPECT_TRUE(log.Contains("PDW: VerQueryValueW for Translation block failed for [C:\\B\\b.exe]",
                           cef_logging::LOGGING_WARNING));
}

TEST_F(ProcessWorldTest, ProcessThatEndsDuringTheScanYieldsNothing) {
  // Each process ends right after the list of processes was taken.
  process_world::Add({121, L"gone.exe", L"", Shows::kVisibleWindow});
  // The hook runs when the table is taken, so process 121 is gone before its windows are looked
  // at.
  win_sim::SetProcessCallHook(ProcessCall::kGetForProcesses, [] { win_sim::EndProcess(121); });
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("standardMode", "\"gone.exe\"", "")));
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(ScanStandardMode(), std::nullopt) << "its window went with it";
  EXPECT_TRUE(log.Contains("PDW Window: Nothing found"));

  // A second process with its own hook. This time the always scan cannot get an image path, so no
  // description can match.
  process_world::Add({122, L"later.exe", L"Gone"});
  win_sim::SetProcessCallHook(ProcessCall::kGetForProcesses, [] { win_sim::EndProcess(122); });
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "", "\"Gone\"")));
  EXPECT_EQ(ScanAlways(), std::nullopt) << "no path, so no description";
  EXPECT_TRUE(log.Contains("PDW Desc: Nothing found"));
}

TEST_F(ProcessWorldTest, ProcessThatEndsAfterItsHandleWasOpenedIsStillRead) {
  process_world::Add({131, L"late.exe", L"Late"});
  // Here the process ends only after OpenProcess, and the scan must still read its description
  // through the handle it already holds.
  win_sim::SetProcessCallHook(ProcessCall::kOpenProcess, [] { win_sim::EndProcess(131); });
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "", "\"Late\"")));
  EXPECT_EQ(ScanAlways(), "Late");
}

// Names which process-API call to fail. at_index is passed to FailProcessCall along with E_FAIL.
struct RuntimeFailure {
  ProcessCall call;
  int at_index;
};

class RuntimeFailureTest : public ProcessWorldTest,
                           public ::testing::WithParamInterface<RuntimeFailure> {};

// A failure at any step must discard the whole scan rather than return a partial result. Each of
// the two scans logs the hex value of E_FAIL once, which gives the count of 2, plus an error-level
// scan failure.
TEST_P(RuntimeFailureTest, IsCaughtOnTheFileThreadAndFindsNothing) {
  process_world::Add({141, L"ok.exe", L"", Shows::kNothing});
  process_world::Add({142, L"chat.exe", L"Chat", Shows::kVisibleWindow});
  win_sim::FailProcessCall(GetParam().call, E_FAIL, GetParam().at_index);
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("always", "\"chat.exe\"", "\"Chat\"")));
  EXPECT_EQ(ScanAlways(), std::nullopt);
  // Replacing the list moves chat.exe from "always" to "standardMode", so the second scan
  // exercises the window path under the same failure.
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("standardMode", "\"chat.exe\"", "")));
  EXPECT_EQ(ScanStandardMode(), std::nullopt);
  EXPECT_EQ(log.Count("HRESULT=0x80004005"), 2u);
  EXPECT_TRUE(log.Contains("PDW: Process scan failed: ", cef_logging::LOGGING_ERROR));

  // Passing S_OK clears the injected failure. The last scan shows that a failed scan leaves no
  // lasting state behind.
  win_sim::FailProcessCall(GetParam().call, S_OK);
  EXPECT_EQ(ScanStandardMode(), "chat.exe") << "the next scan works again";
}

INSTANTIATE_TEST_SUITE_P(EachStep, RuntimeFailureTest,
                         ::testing::Values(RuntimeFailure{ProcessCall::kActivate, -1},
                                           RuntimeFailure{ProcessCall::kGetForProcesses, -1},
                                           RuntimeFailure{ProcessCall::kGetSize, -1},
                                           RuntimeFailure{ProcessCall::kGetAt, 1},
                                           RuntimeFailure{ProcessCall::kGetProcessId, 1},
                                           RuntimeFailure{ProcessCall::kGetExecutableFileName, 0}));

// The parameter is the apartment model the test's own thread enters before the scan.
class ComApartmentTest : public ProcessWorldTest,
                         public ::testing::WithParamInterface<DWORD> {};

// The scan thread may already be in an apartment of either kind; each successful initialisation
// is undone, and the thread's own apartment is left as it was.
TEST_P(ComApartmentTest, EverySuccessfulInitialisationIsBalanced) {
  process_world::Add({151, L"chat.exe", L"", Shows::kElement});
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("standardMode", "\"chat.exe\"", "")));
  const DWORD model = GetParam();
  // Runs on the file thread. That thread first enters an apartment of the given model, so the
  // detector's own CoInitializeEx returns S_FALSE (same model) or RPC_E_CHANGED_MODE (other
  // model). In both cases the depth around DetectStandardMode must not change, and the search must
  // still run.
  const auto result = process_world::OnFileThread([model] {
    const HRESULT own = CoInitializeEx(nullptr, model);
    const int before = win_sim::ComInitializeDepth();
    auto found = ProcessDetector::DetectStandardMode();
    const int after = win_sim::ComInitializeDepth();
    // SUCCEEDED covers both S_OK and S_FALSE, and each of those must be paired with a
    // CoUninitialize; RPC_E_CHANGED_MODE must not be.
    if (SUCCEEDED(own)) CoUninitialize();
    return std::make_tuple(found, before, after, win_sim::ComInitializeDepth());
  });
  EXPECT_EQ(std::get<0>(result), "chat.exe") << "S_FALSE and RPC_E_CHANGED_MODE both search";
  EXPECT_EQ(std::get<1>(result), std::get<2>(result));
  EXPECT_EQ(std::get<3>(result), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, ComApartmentTest,
                         ::testing::Values(COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED));

// The scan thread starts outside any apartment, so the detector must enter one itself and leave it
// again before it returns.
TEST_F(ProcessWorldTest, NoApartmentOnTheScanThreadIsSetUpAndTakenDown) {
  process_world::Add({161, L"chat.exe", L"", Shows::kElement});
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("standardMode", "\"chat.exe\"", "")));
  const auto depth = process_world::OnFileThread([] {
    ProcessDetector::DetectStandardMode();
    return win_sim::ComInitializeDepth();
  });
  EXPECT_EQ(depth, 0);
}

TEST_F(ProcessWorldTest, ComInitialisationFailureIsLoggedAndFindsNothing) {
  process_world::Add({171, L"chat.exe", L"", Shows::kElement});
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("standardMode", "\"chat.exe\"", "")));
  // Only the next CoInitializeEx fails. The scan gives up the automation search, returns nothing
  // and logs the code in hex at warning level.
  win_sim::FailNextComInitialize(E_OUTOFMEMORY);
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(ScanStandardMode(), std::nullopt);
  EXPECT_TRUE(log.Contains("PDW UIA: CoInitializeEx failed: HRESULT=0x8007000e",
                           cef_logging::LOGGING_WARNING));
}

struct UiaFailure {
  UiaCall call;
  const char* line;  // empty: no warning, the failure only removes a candidate
};

class UiaFailureTest : public ProcessWorldTest, public ::testing::WithParamInterface<UiaFailure> {};

// The process shows only an automation element, so UI Automation is the only way to find it, and
// failing any single call leaves the scan with nothing.
TEST_P(UiaFailureTest, IsLoggedAndFindsNothing) {
  process_world::Add({181, L"chat.exe", L"", Shows::kElement});
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("standardMode", "\"chat.exe\"", "")));
  win_sim::FailUiaCall(GetParam().call, E_FAIL);
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(ScanStandardMode(), std::nullopt);
  // An empty line marks the per-element calls. Their failure only drops that element as a
  // candidate, so no warning is required.
  if (*GetParam().line) {
    EXPECT_TRUE(log.Contains(GetParam().line, cef_logging::LOGGING_WARNING)) << GetParam().line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachCall, UiaFailureTest,
    ::testing::Values(
        UiaFailure{UiaCall::kGetRootElement,
                   "PDW UIA: Failed to enumerate visible automation elements"},
        UiaFailure{UiaCall::kCreatePropertyCondition,
                   "PDW UIA: Failed to enumerate visible automation elements"},
        UiaFailure{UiaCall::kCreateAndCondition, "PDW UIA: Failed to build filtered automation search"},
        UiaFailure{UiaCall::kFindFirst, "PDW UIA: FindFirst failed for filtered automation search"},
        UiaFailure{UiaCall::kGetCurrentProcessId, ""},
        UiaFailure{UiaCall::kGetCurrentBoundingRectangle, ""}));

TEST_F(ProcessWorldTest, AutomationClientThatCannotBeMadeIsLogged) {
  process_world::Add({191, L"chat.exe", L"", Shows::kElement});
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("standardMode", "\"chat.exe\"", "")));
  // Creating the automation object fails as if its class were not registered, which stops the
  // search before any query.
  win_sim::FailComClass(CLSID_CUIAutomation, REGDB_E_CLASSNOTREG);
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(ScanStandardMode(), std::nullopt);
  EXPECT_TRUE(log.Contains("PDW UIA: Failed to create automation client"));
}

// The first element has no area, so the FindAll fallback runs. Its failure ends the search and is
// logged.
TEST_F(ProcessWorldTest, FindAllFailureAfterAnUnusableFirstElementIsLogged) {
  process_world::Add({201, L"chat.exe", L"", Shows::kEmptyElement});
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("standardMode", "\"chat.exe\"", "")));
  win_sim::FailUiaCall(UiaCall::kFindAll, E_FAIL);
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(ScanStandardMode(), std::nullopt);
  EXPECT_TRUE(log.Contains("PDW UIA: FindAll failed for filtered automation fallback search"));
}

// Calling FindBlockedWindow directly with empty lists logs that nothing was requested. A list
// naming a process that is not running logs that no match is running, before any window is looked
// at.
TEST_F(ProcessWorldTest, StandardModeLogLines) {
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(GetProcessDetector()->FindBlockedWindow({}, {}), std::nullopt);
  EXPECT_TRUE(log.Contains("PDW Window: No Processes Requested"));
  process_world::Add({211, L"other.exe", L"", Shows::kVisibleWindow});
  ASSERT_TRUE(ProcessDetector::SetProcessList(ListMessage("standardMode", "\"chat.exe\"", "")));
  EXPECT_EQ(ScanStandardMode(), std::nullopt);
  EXPECT_TRUE(log.Contains("PDW Window: No matching processes currently running"));
}

// The base class finds nothing and logs one NOOP per call. The inner block destroys it before the
// log is checked, so the teardown line is already there.
TEST_F(ProcessWorldTest, TheBaseDetectorOnlyLogs) {
  cef_sim::ScopedLogCapture log;
  {
    ProcessDetector base;
    EXPECT_EQ(base.FindBlockedProcess({"a.exe"}, {}), std::nullopt);
    EXPECT_EQ(base.FindBlockedWindow({"a.exe"}, {}), std::nullopt);
  }
  EXPECT_EQ(log.Count("ProcessDetector::NOOP"), 2u);
  EXPECT_TRUE(log.Contains("ProcessDetector Teardown Complete"));
}

}  // namespace
