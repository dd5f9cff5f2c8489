// The library's resource script (resources/library_resources.txt): the data resources that the
// library carries, each under the id that the name table gives its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "shell/resource_util.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(LibraryResourcesTest, EveryNameOfTheTableButFourIsCarriedUnderItsId) {
  const std::filesystem::path folder = ORVEL_RESOURCE_DIR;
  std::ifstream script(folder / "library_resources.txt");
  ASSERT_TRUE(script);
  std::set<int> carried;
  std::string line;
  while (std::getline(script, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    const int id = std::stoi(line.substr(0, space));
    const std::filesystem::path file = folder / line.substr(space + 1);
    EXPECT_EQ(client::GetResourceId(file.filename().string()), id) << line;
    const std::string bytes = ReadFile(file);
    EXPECT_FALSE(bytes.empty()) << line;
    if (file.extension() == ".png") {
      EXPECT_EQ(bytes.rfind("\x89PNG\r\n\x1a\n", 0), 0u) << line;
    } else if (file.extension() == ".pdf") {
      EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u) << line;
    } else {
      EXPECT_NE(bytes.find("</html>"), std::string::npos) << line;
    }
    EXPECT_TRUE(carried.insert(id).second) << "twice: " << line;
  }
  for (int id = 1000; id <= 1030; ++id) {
    const bool named_only = id == 1002 || id == 1003 || id == 1019 || id == 1023;
    EXPECT_EQ(carried.count(id) == 1, !named_only) << id;
  }
}

}  // namespace
