#include "tests/layering/folder_rules.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvel_test {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

std::runtime_error RuleError(int number, const std::string& line, const std::string& why) {
  return std::runtime_error("folder rules line " + std::to_string(number) + " (" + line +
                            "): " + why);
}

std::string FirstComponent(const std::string& path) { return path.substr(0, path.find('/')); }

bool IsSimPath(const std::string& path) {
  return path.rfind("sim/", 0) == 0 || path.find("/sim/") != std::string::npos;
}

bool IsFolderName(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (!(c >= 'a' && c <= 'z') && c != '_') return false;
  }
  return true;
}

// The path of a line `#include "path"` (blanks allowed around the #), else "".
std::string QuotedInclude(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return "";
  const size_t end = line.find('"', at + 1);
  return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

}  // namespace

FolderRules ParseFolderRules(const std::string& text) {
  FolderRules rules;
  std::vector<std::pair<int, std::string>> mutual_lines;
  std::istringstream stream(text);
  int number = 0;
  for (std::string line; std::getline(stream, line);) {
    ++number;
    const std::vector<std::string> words = Words(line.substr(0, line.find('#')));
    if (words.empty()) continue;
    if (words.size() >= 2 && words[1] == "->" && IsFolderName(words[0])) {
      if (rules.allowed.count(words[0])) throw RuleError(number, line, "folder listed twice");
      std::set<std::string>& allowed = rules.allowed[words[0]];
      allowed.insert(words.begin() + 2, words.end());
    } else if (words.size() >= 4 && words[0] == "mutual" && IsFolderName(words[1]) &&
               words[2].size() > 1 && words[2].back() == ':' &&
               IsFolderName(words[2].substr(0, words[2].size() - 1))) {
      const std::string other = words[2].substr(0, words[2].size() - 1);
      rules.mutual.insert({words[1], other});
      rules.mutual.insert({other, words[1]});
      mutual_lines.emplace_back(number, line);
    } else if (words.size() >= 2 && words[0] == "outside") {
      for (size_t i = 1; i < words.size(); ++i) {
        if (!IsFolderName(words[i])) throw RuleError(number, line, "not a folder name");
        rules.outside.insert(words[i]);
      }
    } else {
      throw RuleError(number, line, "not a rule");
    }
  }
  for (const auto& [folder, allowed] : rules.allowed) {
    for (const std::string& target : allowed) {
      if (!rules.allowed.count(FirstComponent(target))) {
        throw std::runtime_error("folder rules: " + folder + " -> " + target +
                                 " names a folder without rules");
      }
    }
  }
  for (const auto& [number, line] : mutual_lines) {
    const std::vector<std::string> words = Words(line);
    const std::string& a = words[1];
    const std::string b = words[2].substr(0, words[2].size() - 1);
    if (!rules.allowed[a].count(b) || !rules.allowed[b].count(a)) {
      throw RuleError(number, line, "a mutual pair must use each other");
    }
  }
  return rules;
}

std::vector<IncludeViolation> CheckIncludes(const FolderRules& rules, const std::string& folder,
                                            const std::string& file, const std::string& text) {
  const auto rule = rules.allowed.find(folder);
  const std::set<std::string> none;
  const std::set<std::string>& allowed = rule == rules.allowed.end() ? none : rule->second;
  const bool outside = rules.outside.count(folder) > 0;
  std::vector<IncludeViolation> violations;
  std::istringstream stream(text);
  int number = 0;
  for (std::string line; std::getline(stream, line);) {
    ++number;
    const std::string include = QuotedInclude(line);
    if (include.empty()) continue;
    const std::string target = FirstComponent(include);
    std::string reason;
    if (IsSimPath(include)) {
      if (!outside) reason = "the simulated platform in system code";
    } else if (target == folder || target == "platform") {
      continue;
    } else if (!rules.allowed.count(target)) {
      reason = "not a system folder";
    } else if (!allowed.count(target) && !allowed.count(include)) {
      reason = folder + " may not use " + target + " (cmake/folder_rules.txt)";
    }
    if (!reason.empty()) violations.push_back({file, number, include, reason});
  }
  return violations;
}

std::vector<IncludeViolation> CheckTree(const FolderRules& rules,
                                        const std::filesystem::path& root) {
  std::vector<IncludeViolation> violations;
  for (const auto& [folder, allowed] : rules.allowed) {
    const std::filesystem::path folder_path = root / folder;
    if (!std::filesystem::is_directory(folder_path)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_path)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cc")) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << file.rdbuf();
      const std::string relative = std::filesystem::relative(entry.path(), root).string();
      for (IncludeViolation& violation : CheckIncludes(rules, folder, relative, text.str())) {
        violations.push_back(std::move(violation));
      }
    }
  }
  return violations;
}

}  // namespace orvel_test
