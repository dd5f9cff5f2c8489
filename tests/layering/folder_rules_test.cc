// The include check: the tree's own rules and includes, and what the check refuses.
#include "tests/layering/folder_rules.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvel_test {
namespace {

// The source root comes from the ORVEL_SOURCE_DIR macro, which must be defined when this test is
// compiled.
const std::filesystem::path kSourceRoot = ORVEL_SOURCE_DIR;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Each test that needs the tree's rules parses the rules file again, so a parse error fails that
// test with the parser's message.
FolderRules TreeRules() { return ParseFolderRules(ReadText(kSourceRoot / "cmake/folder_rules.txt")); }

TEST(FolderRulesTest, TreeIncludesOnlyWhatItsRulesAllow) {
  const FolderRules rules = TreeRules();
  // Without this guard, empty rules would make the tree check pass, since a walk over no folders
  // finds no violations.
  ASSERT_TRUE(rules.allowed.count("config"));
  // Each violation becomes its own failure in the file:line: form, so all bad includes are shown
  // in one run.
  for (const IncludeViolation& violation : CheckTree(rules, kSourceRoot)) {
    ADD_FAILURE() << violation.file << ":" << violation.line << ": #include \""
                  << violation.include << "\": " << violation.reason;
  }
}

// Keeps the rules file tight: every listed edge must be taken by at least one include somewhere
// below its folder.
TEST(FolderRulesTest, TreeRulesListOnlyEdgesTheIncludesUse) {
  const FolderRules rules = TreeRules();
  for (const std::string& edge : UnusedEdges(rules, UsedTargetsOfTree(rules, kSourceRoot))) {
    ADD_FAILURE() << "cmake/folder_rules.txt: " << edge << " is used by no include";
  }
}

// Targets that contain '/' are single-header edges, and each must name a real file under the
// source root.
TEST(FolderRulesTest, SingleHeaderRulesNameExistingHeaders) {
  for (const auto& [folder, allowed] : TreeRules().allowed) {
    for (const std::string& target : allowed) {
      if (target.find('/') == std::string::npos) continue;
      EXPECT_TRUE(std::filesystem::is_regular_file(kSourceRoot / target))
          << folder << " -> " << target;
    }
  }
}

// Small rules covering a comment line, a trailing comment, a folder with no edges, a single-header
// edge and one outside folder.
constexpr char kRules[] = R"(# comment
common   ->
config   -> common lockdown/orvel_cef_client.h   # the facade only
shell    -> common
lockdown -> common shell
app      -> shell
outside app
)";

TEST(FolderRulesTest, RefusesSimulatedPlatformAndUnlistedEdges) {
  const FolderRules rules = ParseFolderRules(kRules);
  const struct {
    const char* folder;
    const char* include;
    // An empty reason means the include must pass; otherwise the single violation's reason must
    // contain this text.
    const char* reason;  // empty: allowed
  } cases[] = {
      {"config", "platform/win/windows.h", ""},
      {"config", "config/instance_lock.h", ""},
      {"config", "common/text_util.h", ""},
      {"config", "lockdown/orvel_cef_client.h", ""},
      {"config", "lockdown/orvel_key_manager.h", "config may not use lockdown"},
      {"config", "shell/util_win.h", "config may not use shell"},
      {"common", "config/orvel_configuration.h", "common may not use config"},
      {"lockdown", "shell/main_context.h", ""},
      {"shell", "platform/win/sim/win_sim.h", "the simulated platform"},
      {"shell", "platform/cef/sim/engine_sim.h", "the simulated platform"},
      {"config", "tests/support/null_cef_client.h", "not a system folder"},
      {"lockdown", "hosting/views/views_window.h", "not a system folder"},
      {"app", "platform/cef/sim/engine_sim.h", ""},
      {"app", "shell/main_context.h", ""},
      {"app", "config/orvel_configuration.h", "app may not use config"},
  };
  for (const auto& c : cases) {
    // The quoted include is always the third line, after a comment and an angle-bracket include
    // that the check ignores.
    const std::string text = std::string("// header\n#include <string>\n#include \"") +
                             c.include + "\"\n";
    const std::vector<IncludeViolation> found = CheckIncludes(rules, c.folder, "x.cc", text);
    if (*c.reason == '\0') {
      // The streamed message is evaluated only when the expectation fails, that is when found is
      // not empty, so found[0] exists there.
      EXPECT_TRUE(found.empty()) << c.folder << " -> " << c.include << ": " << found[0].reason;
    } else {
      ASSERT_EQ(found.size(), 1u) << c.folder << " -> " << c.include;
      EXPECT_EQ(found[0].line, 3);
      EXPECT_EQ(found[0].include, c.include);
      // A substring match, because refused edges carry a longer reason such as "config may not use
      // lockdown (cmake/folder_rules.txt)".
      EXPECT_NE(found[0].reason.find(c.reason), std::string::npos) << found[0].reason;
    }
  }
}

TEST(FolderRulesTest, ReadsSpacedAndCommentedIncludes) {
  const FolderRules rules = ParseFolderRules(kRules);
  const std::string text =
      "  #  include \"shell/util_win.h\"  // spaced\n"
      "// #include \"shell/util_win.h\" in a comment line\n"
      "#include <shell/not_quoted.h>\n";
  const std::vector<IncludeViolation> found = CheckIncludes(rules, "config", "x.cc", text);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].line, 1);
}

TEST(FolderRulesTest, RefusesRulesThatCannotHold) {
  // Each text throws: the "mutual" lines are refused as "not a rule", because their second word is
  // not "->".
  const char* bad_rules[] = {
      "config -> common\nconfig -> shell\ncommon ->\nshell ->\n",  // folder listed twice
      "config -> nowhere\n",                                     // edge to a folder without rules
      "config => common\ncommon ->\n",                             // not a rule
      "a -> b\nb ->\nmutual a b: only one way\n",                  // no pair calls each other
      "a -> b\nb -> a\nmutual a b\n",                              // ... even with a reason line
      "a -> b\nb -> a\n",                                           // folders using each other
      "a -> b\nb -> c/x.h\nc -> a\n",                               // a longer loop, via a header
  };
  for (const char* text : bad_rules) {
    EXPECT_THROW(ParseFolderRules(text), std::runtime_error) << text;
  }
}

TEST(FolderRulesTest, ReportsListedEdgesThatNoIncludeUses) {
  const FolderRules rules = ParseFolderRules(kRules);
  std::map<std::string, std::set<std::string>> used;
  // config's own folder and platform are skipped, so config uses only "common" and
  // "common/text_util.h".
  used["config"] = UsedTargets("config", "#include \"common/text_util.h\"\n"
                                         "#include \"config/instance_lock.h\"\n"
                                         "#include \"platform/win/windows.h\"\n");
  used["shell"] = UsedTargets("shell", "#include \"common/text_util.h\"\n");
  used["lockdown"] = UsedTargets("lockdown", "#include \"shell/main_context.h\"\n"
                                             "#include \"common/text_util.h\"\n");
  // app's only include is a sim/ path, which UsedTargets skips, so app uses nothing and its edge
  // to shell is unused.
  used["app"] = UsedTargets("app", "#include \"platform/cef/sim/engine_sim.h\"\n");
  // The facade header of config's rule and app's shell are listed but not included.
  EXPECT_EQ(UnusedEdges(rules, used),
            (std::vector<std::string>{"app -> shell", "config -> lockdown/orvel_cef_client.h"}));
  // Adding the missing uses, as folder name or header path, leaves no unused edge.
  used["app"].insert({"shell", "shell/main_context.h"});
  used["config"].insert({"lockdown", "lockdown/orvel_cef_client.h"});
  EXPECT_TRUE(UnusedEdges(rules, used).empty());
}

}  // namespace
}  // namespace orvel_test
