// The program's start-up and shut-down seen from outside: the bootstrap executable is started in
// a fresh process on a simulated disk of its own, and its report (app/simulated_world.h) says what
// a user would have seen.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <boost/interprocess/sync/file_lock.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fresh_process.h"
#include "tests/support/installed_program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kBootstrapDir = ORVEL_BOOTSTRAP_DIR;
const fs::path kLocalAppData = orvel_test::kLocalAppDataOnDisk;

struct ProgramRun {
  int exit_code = 0;  // as the program returned it (so -1 stays -1)
  std::vector<std::string> report;

  bool Has(const std::string& line) const {
    for (const auto& l : report) {
      if (l == line) return true;
    }
    return false;
  }
  std::vector<std::string> StartingWith(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& l : report) {
      if (l.rfind(prefix, 0) == 0) lines.push_back(l);
    }
    return lines;
  }
};

class StartupTest : public orvel_test::InstalledProgramTest {
 protected:
  void SetUp() override {
    InstalledProgramTest::SetUp();
    temp_ = root_ / "tmp";
    fs::create_directories(temp_);
  }

  // Starts `executable` (the built bootstrap by default) with the arguments and the extra
  // environment, and waits (bounded) for it to end.
  ProgramRun Start(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
            fs::path executable = kBootstrapDir / "OrvelCorvane") {
    const fs::path report = root_ / "report";
    fs::remove(report);
    env.emplace("ORVEL_DISK_ROOT", disk_.string());
    env.emplace("ORVEL_REPORT", report.string());
    env.emplace("TMPDIR", temp_.string());
    env.emplace("ORVEL_MONITORS", std::to_string(monitors_));
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string e = *entry;
      const std::string name = e.substr(0, e.find('='));
      if (!env.count(name) && name.rfind("ORVEL_", 0) != 0) environment.push_back(e);
    }
    for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_storage = {executable.string()};
    argv_storage.insert(argv_storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_storage) argv.push_back(a.data());
    argv.push_back(nullptr);

    ProgramRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
      ADD_FAILURE() << "cannot start " << executable;
      return run;
    }
    const int status = orvel_test::WaitBounded(pid, std::chrono::seconds(60));
    EXPECT_TRUE(status != -1 && WIFEXITED(status)) << "the program did not end normally";
    run.exit_code = static_cast<int8_t>(WEXITSTATUS(status));
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) run.report.push_back(line);
    return run;
  }

  // Folders the engine's cache left in the temporary folder.
  std::vector<std::string> CacheFolders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path temp_;
};

const std::string kNoBoxes;

TEST_F(StartupTest, EachMessageLoopStartsLocksDownAndEndsWithZero) {
  SetMonitors(2);
  const struct {
    const char* loop_switch;
  } cases[] = {{nullptr}, {"--multi-threaded-message-loop"}, {"--external-message-pump"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loop_switch ? c.loop_switch : "standard loop");
    std::vector<std::string> args;
    if (c.loop_switch) args.push_back(c.loop_switch);
    const ProgramRun run = Start(args, {{"ORVEL_CLOSE_AFTER_START", "1"}});
    EXPECT_EQ(run.exit_code, 0);
    // Top-most on the primary work area, one cover for the second monitor, the task bar as it was,
    // keyboard hook installed.
    EXPECT_TRUE(run.Has("started\tmain-window\ttopmost\t0,0,1920,1040\tvisible\tcovers\t1\t"
                        "taskbar\tshown\thooks\t1"))
        << ::testing::PrintToString(run.report);
    EXPECT_TRUE(run.StartingWith("box").empty());
    EXPECT_TRUE(run.Has("taskbar-at-engine-shutdown\tshown"));
    EXPECT_TRUE(run.Has("gamebar-handlers-at-engine-shutdown\t0"));
    EXPECT_EQ(CacheFolders(), std::vector<std::string>{}) << "the cache folder outlived the run";
  }
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

TEST_F(StartupTest, StartPageRunsItsScriptInARendererAndClosingTheWindowEndsEverything) {
  // No configuration of the user's: the bundled one beside the executable, whose loader address
  // serves the bundled testing application. Each message loop, and the Views window.
  fs::remove(ConfigurationFile());
  const char* switches[] = {nullptr, "--multi-threaded-message-loop", "--external-message-pump",
                            "--use-views"};
  for (const char* program_switch : switches) {
    SCOPED_TRACE(program_switch ? program_switch : "standard loop");
    std::vector<std::string> args;
    if (program_switch) args.push_back(program_switch);
    const ProgramRun run = Start(args, {{"ORVEL_CLOSE_AFTER_START", "1"}});
    EXPECT_EQ(run.exit_code, 0);
    const auto pages = run.StartingWith("page\t");
    ASSERT_EQ(pages.size(), 1u) << ::testing::PrintToString(run.report);
    const std::vector<std::string> page = Fields(pages[0]);
    ASSERT_EQ(page.size(), 6u);
    EXPECT_EQ(page[1], "https://cdn-app-demo.orvelcorvane.com/toolkit/");
    EXPECT_EQ(page[3], "1") << "the page's one script ran";
    EXPECT_EQ(page[4], "0") << "and did not throw";
    // The page's renderer was a process of its own and ended normally.
    EXPECT_TRUE(run.Has("process\trenderer\texit\t0")) << ::testing::PrintToString(run.report);
    // The trusted start page switched on the configuration's lock-down: task bar hidden.
    ASSERT_EQ(run.StartingWith("started").size(), 1u);
    EXPECT_NE(run.StartingWith("started")[0].find("\ttaskbar\thidden\t"), std::string::npos);
    // Closing the main window closed the browser first (the engine's handshake), then the window,
    // and only then did the loop end and the engine shut down.
    EXPECT_TRUE(run.Has("browsers-at-engine-shutdown\t0"));
    EXPECT_TRUE(run.Has("renderers-at-engine-shutdown\t0"));
    EXPECT_TRUE(run.Has("main-window-at-engine-shutdown\tgone"));
    EXPECT_TRUE(run.Has("taskbar-at-engine-shutdown\tshown"));
    EXPECT_TRUE(run.StartingWith("box").empty());
    EXPECT_EQ(CacheFolders(), std::vector<std::string>{});
    // The bundled scenario: system keys reach the desktop only until the page asked for strict
    // mode, and its link outside its address list fetches nothing.
    for (const char* key : {"Alt+Tab", "Windows key"}) {
      EXPECT_TRUE(run.Has(std::string("key\tpermissive\t") + key + "\tthrough")) << key;
      EXPECT_TRUE(run.Has(std::string("key\tstrict\t") + key + "\tswallowed")) << key;
    }
    EXPECT_TRUE(run.Has("outside-link\trefused\thttps://cdn-app-demo.orvelcorvane.com/toolkit/"
                        "#network-error/client_bad_url"))
        << ::testing::PrintToString(run.report);
  }
}

// Installed in a folder named in any script, the program finds the engine library and the bundled
// configuration beside its executable and starts the testing application.
TEST_F(StartupTest, InstallFolderOfAnyScriptHoldsTheEngineAndTheConfiguration) {
  fs::remove(disk_ / kLocalAppData / "OrvelConfiguration.json");
  const struct {
    const char* folder;  // UTF-8
    const char* host;    // under the disk root
  } cases[] = {
      {"C:\\Программы\\Тестирование", "C/Программы/Тестирование"},
      {"C:\\Εξετάσεις\\Πρόγραμμα", "C/Εξετάσεις/Πρόγραμμα"},
      {"D:\\考试\\程序", "D/考试/程序"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const ProgramRun run =
        Start({}, {{"ORVEL_CLOSE_AFTER_START", "1"}, {"ORVEL_INSTALL_FOLDER", c.folder}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.StartingWith("box").empty()) << ::testing::PrintToString(run.report);
    const auto pages = run.StartingWith("page\t");
    ASSERT_EQ(pages.size(), 1u) << ::testing::PrintToString(run.report);
    EXPECT_EQ(Fields(pages[0])[1], "https://cdn-app-demo.orvelcorvane.com/toolkit/");
    EXPECT_TRUE(fs::exists(disk_ / c.host / "libcef.dll"));
    EXPECT_FALSE(fs::exists(disk_ / kLocalAppData / "OrvelConfiguration.json"));
  }
}

TEST_F(StartupTest, ExitCodesAndMessageBoxesOfFailedStartUps) {
  const struct {
    const char* what;
    std::string configuration;
    std::map<std::string, std::string> env;
    int exit_code;
    std::string box;  // "" for none
  } cases[] = {
      {"configuration that does not load", "{ not json", {}, -1,
       "box\tnone\tError!\tFailed to load ORVEL Configuration\t16"},
      {"engine refuses to start", "{}", {{"ORVEL_REFUSE_ENGINE", "7"}}, 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteConfiguration(c.configuration);
    const ProgramRun run = Start({}, c.env);
    EXPECT_EQ(run.exit_code, c.exit_code);
    const auto boxes = run.StartingWith("box");
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    } else {
      EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    }
    EXPECT_TRUE(run.StartingWith("started").empty()) << "no window may have been shown";
    EXPECT_TRUE(run.Has("windows\tShell_TrayWnd\tButton")) << ::testing::PrintToString(run.report);
    EXPECT_EQ(CacheFolders(), std::vector<std::string>{});
  }
}

TEST_F(StartupTest, SecondInstanceIsRefusedWhileTheLockIsHeld) {
  const fs::path lock_path = disk_ / kLocalAppData / "oc.lock";
  std::ofstream(lock_path).close();
  boost::interprocess::file_lock first_instance(lock_path.c_str());
  ASSERT_TRUE(first_instance.try_lock());
  const ProgramRun run = Start({});
  EXPECT_EQ(run.exit_code, -1);
  EXPECT_EQ(run.StartingWith("box"),
            std::vector<std::string>{"box\tnone\tError!\tFailed to load ORVEL Configuration\t16"});
  first_instance.unlock();
}

TEST_F(StartupTest, MissingLibrariesEndWithOne) {
  // Only the executable: the application library is not beside it.
  const fs::path alone = root_ / "alone";
  fs::create_directories(alone);
  fs::copy_file(kBootstrapDir / "OrvelCorvane", alone / "OrvelCorvane");
  ProgramRun run = Start({}, {}, alone / "OrvelCorvane");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.report.empty()) << "the application never ran";

  // The application library without the engine's library: no box, exit code 1.
  fs::create_symlink(kBootstrapDir / "OrvelCorvane.dll", alone / "OrvelCorvane.dll");
  run = Start({}, {}, alone / "OrvelCorvane");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.Has("process\tbrowser\texit\t1")) << ::testing::PrintToString(run.report);
  EXPECT_TRUE(run.StartingWith("box").empty());
}

TEST_F(StartupTest, GameBarDetectionFailureShowsItsBoxAndEndsNormally) {
  const ProgramRun run = Start({}, {{"ORVEL_GAMEBAR_FAILS", "1"}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.StartingWith("box"),
            std::vector<std::string>{"box\tORVELCORVANE\tGame Bar Detection\tGamebar Detection "
                                     "Failure.\\nYou must disable the Game Bar to utilize ORVEL "
                                     "CORVANE.\t16"});
  EXPECT_TRUE(run.Has("taskbar-at-engine-shutdown\tshown"));
  EXPECT_TRUE(run.Has("gamebar-handlers-at-engine-shutdown\t0"));
  EXPECT_EQ(CacheFolders(), std::vector<std::string>{});
}

TEST_F(StartupTest, NoCacheFolderEndsWithItsOwnCodeAndBox) {
  const fs::path missing = root_ / "no-such-folder";
  const ProgramRun run = Start({}, {{"TMPDIR", missing.string()}});
  EXPECT_EQ(run.exit_code, -2);
  EXPECT_EQ(run.StartingWith("box"),
            std::vector<std::string>{"box\tnone\tError!\tFailed to create a temporary directory!\t16"});
  EXPECT_TRUE(run.StartingWith("started").empty());
}

TEST_F(StartupTest, RendererLoadsNoConfigurationAndMakesNoWindowHookOrDetection) {
  WriteConfiguration("{ not json");  // a browser process would refuse it with a box
  const ProgramRun run = Start({"--type=renderer"});
  // Without the browser's channel the engine ends the renderer with its own code.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.Has("process\trenderer\texit\t1")) << ::testing::PrintToString(run.report);
  EXPECT_TRUE(run.StartingWith("box").empty());
  EXPECT_TRUE(run.Has("windows\tShell_TrayWnd\tButton"));
  EXPECT_TRUE(run.Has("hooks\t0"));
  EXPECT_TRUE(run.Has("gamebar-handlers\t0"));
  EXPECT_FALSE(fs::exists(disk_ / kLocalAppData / "oc.lock")) << "the lock belongs to the browser";
}

TEST_F(StartupTest, EmptyProcessTypeIsRefusedByTheEngine) {
  const ProgramRun run = Start({"--type="});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.StartingWith("box").empty());
  EXPECT_FALSE(fs::exists(disk_ / kLocalAppData / "oc.lock"));
}

}  // namespace
