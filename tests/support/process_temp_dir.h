// A folder for this test process's files. Copies of one test binary run at once (CTest runs the
// tests of a binary in parallel processes), so no test writes to a fixed path.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvel_test {

// Made on first use, removed when the process exits.
inline const std::filesystem::path& ProcessTempDir() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-tests-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("ProcessTempDir: mkdtemp");
      std::abort();
    }
    return std::filesystem::path(pattern);
  }();
  static const int removal = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  static_cast<void>(removal);
  return folder;
}

}  // namespace orvel_test
