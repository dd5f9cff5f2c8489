// Runs of the bootstrap executable for the benchmarks of the whole program: a temporary folder for
// the simulated disk, the report and the log; the program started afresh for each run with the
// bundled configuration and testing application and closed by its scenario once it has started
// (ORVEL_CLOSE_AFTER_START); the report's facts read back.
#pragma once

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace orvel_bench {

class ProgramRuns {
 public:
  ProgramRuns() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) root_ = pattern;
  }
  ~ProgramRuns() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  ProgramRuns(const ProgramRuns&) = delete;
  ProgramRuns& operator=(const ProgramRuns&) = delete;

  // False when the temporary folder could not be made.
  bool ok() const { return !root_.empty(); }

  // Starts the program with `environment` ("NAME=value") and `arguments` added, on two monitors,
  // and waits for it to end; an empty text when it ended with 0, else what went wrong.
  std::string Run(const std::vector<std::string>& environment = {},
                  const std::vector<std::string>& arguments = {}) const {
    std::error_code ignored;
    std::filesystem::remove(Report(), ignored);
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) entries.push_back(*entry);
    entries.push_back("ORVEL_DISK_ROOT=" + (root_ / "disk").string());
    entries.push_back("ORVEL_REPORT=" + Report().string());
    entries.push_back("ORVEL_LOG_FILE=" + (root_ / "log").string());
    entries.push_back("ORVEL_CLOSE_AFTER_START=1");
    entries.push_back("ORVEL_MONITORS=2");
    entries.insert(entries.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string executable = ORVEL_BOOTSTRAP;
    std::vector<std::string> words = {executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
      return "cannot start the bootstrap";
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the program did not end with 0";
    return "";
  }

  // The last run's report, one fact a line, each split at its tabs.
  std::vector<std::vector<std::string>> ReportFacts() const {
    std::vector<std::vector<std::string>> facts;
    std::ifstream in(Report());
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      std::istringstream fields_in(line);
      for (std::string field; std::getline(fields_in, field, '\t');) fields.push_back(field);
      facts.push_back(std::move(fields));
    }
    return facts;
  }

 private:
  std::filesystem::path Report() const { return root_ / "report"; }

  std::filesystem::path root_;
};

}  // namespace orvel_bench
