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
  // Folders outside the application library, which may include sim/ headers.
  std::set<std::string> outside;
};

// Parses the rules text. Throws std::runtime_error naming the line for a line it cannot read or a
// folder listed twice, and for an edge to a folder without rules or folders that reach each other
// (the folders are layers: every edge points down).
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

// What the quoted #includes of one file of `folder` use of other folders: each such folder and
// each such header path ("config", "config/orvel_configuration.h").
std::set<std::string> UsedTargets(const std::string& folder, const std::string& text);

// The rules' edges ("shell -> config", "config -> lockdown/orvel_cef_client.h") that nothing in
// `used` (folder to UsedTargets of all its files) takes.
std::vector<std::string> UnusedEdges(const FolderRules& rules,
                                     const std::map<std::string, std::set<std::string>>& used);

// UsedTargets over every .h and .cc file below each folder that has rules.
std::map<std::string, std::set<std::string>> UsedTargetsOfTree(const FolderRules& rules,
                                                               const std::filesystem::path& root);

}  // namespace orvel_test
