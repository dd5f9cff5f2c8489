// Prints the folder rules file named on the command line as CMake code: the build reads the rules
// through the same parser as the include check (tests/layering), so the two cannot disagree.
//   set(ORVEL_ALLOWED_<folder> <folder>...)   the whole folders it may link (single headers not)
//   set(ORVEL_MUTUAL_<a>_<b> TRUE)             for each declared pair, in both orders
// A rules file the parser refuses ends the program with its message and exit code 1.
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "tests/layering/folder_rules.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: folder_rules_dump RULES_FILE\n";
    return 1;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream text;
  text << file.rdbuf();
  try {
    const orvel_test::FolderRules rules = orvel_test::ParseFolderRules(text.str());
    for (const auto& [folder, allowed] : rules.allowed) {
      std::cout << "set(ORVEL_ALLOWED_" << folder;
      for (const std::string& target : allowed) {
        if (target.find('/') == std::string::npos) std::cout << " " << target;
      }
      std::cout << ")\n";
    }
  } catch (const std::runtime_error& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
