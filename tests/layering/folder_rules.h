// The folder rules of cmake/folder_rules.txt and the include check built on them: which folder of
// the system may include which, and no simulated platform (sim/) in the application library.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvel_test {

struct FolderRules {
  // Folder to what it may include: other folders ("config") and single headers
  // ("lockdown/orvel_cef_client.h").
  std::map<std::string, std::set<std::string>> allowed;
  // Pairs declared as calling each other, each stored in both orders.
  std::set<std::pair<std::string, std::string>> mutual;
  // Folders outside the application library, which may include sim/ headers.
  std::set<std::string> outside;
};

// Parses the rules text. Throws std::runtime_error naming the line for a line it cannot read, a
// folder listed twice, an edge to a folder without rules, or a mutual pair that does not use each
// other.
FolderRules ParseFolderRules(const std::string& text);

struct IncludeViolation {
  std::string file;  // relative to the source root
  int line;
  std::string include;
  std::string reason;
};

// The quoted #includes of one file of `folder` that the rules refuse.
std::vector<IncludeViolation> CheckIncludes(const FolderRules& rules, const std::string& folder,
                                            const std::string& file, const std::string& text);

// CheckIncludes over every .h and .cc file below each folder that has rules.
std::vector<IncludeViolation> CheckTree(const FolderRules& rules, const std::filesystem::path& root);

}  // namespace orvel_test
