/*
 * Reads the folder layering rules and checks quoted #include lines against them, one file's text
 * at a time or across a whole source tree. ParseFolderRules turns the rules text into a
 * FolderRules, refusing rules it cannot read, edges to folders without rules, and loops between
 * folders. CheckIncludes and UsedTargets read a file's text line by line through QuotedInclude.
 * ForEachSourceFile walks each ruled folder's .h and .cc files and feeds them to CheckTree, which
 * collects violations, and to UsedTargetsOfTree, which collects uses. UnusedEdges then compares
 * those uses with the rules to find listed edges that nothing needs.
 */
#include "tests/layering/folder_rules.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace orvel_test {
namespace {

// Splits on any run of whitespace, so "a   ->  b" gives {"a", "->", "b"}, and a blank line gives
// an empty vector.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// The message names the 1-based line number and the raw line, comment included, so a bad rule can
// be found in the rules file.
std::runtime_error RuleError(int number, const std::string& line, const std::string& why) {
  return std::runtime_error("folder rules line " + std::to_string(number) + " (" + line +
                            "): " + why);
}

// With no '/', find gives npos and substr keeps the whole string, so "config" stays "config" and
// "lockdown/orvel_cef_client.h" gives "lockdown".
std::string FirstComponent(const std::string& path) { return path.substr(0, path.find('/')); }

// Matches a path that starts with "sim/" or has a "sim" component anywhere, such as
// "platform/win/sim/win_sim.h", but not "simulator/x.h".
bool IsSimPath(const std::string& path) {
  return path.rfind("sim/", 0) == 0 || path.find("/sim/") != std::string::npos;
}

// Only lowercase letters and '_' count, so "Config", "a1" or "lockdown/x.h" are not folder names.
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
  // If fewer than 7 characters remain, compare checks the shorter tail and fails, so a found
  // "include" also guarantees at + 7 is within the line.
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return "";
  // Anything after the closing quote, such as a trailing comment or a '\r' from a CRLF file, is
  // ignored; a line with no closing quote yields "".
  const size_t end = line.find('"', at + 1);
  return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

// Throws when a folder reaches itself through the edges (a header edge leads to its folder).
void CheckNoCycle(const FolderRules& rules) {
  std::map<std::string, int> state;  // 1 on the current path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& folder) {
    state[folder] = 1;
    path.push_back(folder);
    // at() cannot throw here because ParseFolderRules already refused any edge whose first
    // component has no rules.
    for (const std::string& target : rules.allowed.at(folder)) {
      const std::string next = FirstComponent(target);
      // An edge to a single header of the folder itself is no loop and is skipped.
      if (next == folder) continue;
      // state[] inserts 0 for a folder not yet seen. A folder still marked 1 is on the current
      // path, so reaching it closes a loop.
      if (state[next] == 1) {
        std::string cycle;
        // Builds the loop from the first occurrence of `next` on the path. For a -> b, b -> c/x.h,
        // c -> a, the path is [a, b, c] and the message ends "a -> b -> c -> a".
        for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at)
          cycle += *at + " -> ";
        throw std::runtime_error("folder rules: folders reach each other: " + cycle + next);
      }
      if (state[next] == 0) visit(next);
    }
    path.pop_back();
    state[folder] = 2;
  };
  // Starts a walk from every folder not yet done, so folders unreachable from the first one are
  // checked too.
  for (const auto& [folder, allowed] : rules.allowed) {
    if (state[folder] == 0) visit(folder);
  }
}

template <typename PerFile>
void ForEachSourceFile(const FolderRules& rules, const std::filesystem::path& root,
                       const PerFile& per_file) {
  for (const auto& [folder, allowed] : rules.allowed) {
    const std::filesystem::path folder_path = root / folder;
    // A ruled folder with no directory under root is skipped rather than treated as an error.
    if (!std::filesystem::is_directory(folder_path)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_path)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cc")) continue;
      // The whole file is read unchanged, so line splitting later sees the bytes as stored.
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << file.rdbuf();
      // The file path passed on is relative to root, such as "config/instance_lock.h", while
      // `folder` is the rules key that the walk started from.
      per_file(folder, std::filesystem::relative(entry.path(), root).string(), text.str());
    }
  }
}

}  // namespace

FolderRules ParseFolderRules(const std::string& text) {
  FolderRules rules;
  std::istringstream stream(text);
  int number = 0;
  for (std::string line; std::getline(stream, line);) {
    ++number;
    // Everything from the first '#' on is a comment, so "config -> common  # note" keeps only the
    // rule, and a line that is only a comment is skipped.
    const std::vector<std::string> words = Words(line.substr(0, line.find('#')));
    if (words.empty()) continue;
    // A rule needs a folder name and "->" but may list no targets, as in "common ->". Targets are
    // not checked for form here, only for their folder below.
    if (words.size() >= 2 && words[1] == "->" && IsFolderName(words[0])) {
      // This check comes before operator[] creates the entry, so a second line for the same folder
      // throws rather than adding to it.
      if (rules.allowed.count(words[0])) throw RuleError(number, line, "folder listed twice");
      std::set<std::string>& allowed = rules.allowed[words[0]];
      allowed.insert(words.begin() + 2, words.end());
    } else if (words.size() >= 2 && words[0] == "outside") {
      for (size_t i = 1; i < words.size(); ++i) {
        if (!IsFolderName(words[i])) throw RuleError(number, line, "not a folder name");
        rules.outside.insert(words[i]);
      }
    } else {
      throw RuleError(number, line, "not a rule");
    }
  }
  // This runs only after every line is read, so an edge may name a folder whose rule appears
  // further down.
  for (const auto& [folder, allowed] : rules.allowed) {
    for (const std::string& target : allowed) {
      if (!rules.allowed.count(FirstComponent(target))) {
        throw std::runtime_error("folder rules: " + folder + " -> " + target +
                                 " names a folder without rules");
      }
    }
  }
  // The cycle check must follow the check above, since it looks up every edge's folder with at().
  CheckNoCycle(rules);
  return rules;
}

std::vector<IncludeViolation> CheckIncludes(const FolderRules& rules, const std::string& folder,
                                            const std::string& file, const std::string& text) {
  const auto rule = rules.allowed.find(folder);
  const std::set<std::string> none;
  // A folder without rules gets an empty allowed set, so only its own folder, platform and, if it
  // is outside, sim/ paths pass.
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
    // The sim/ test comes first, so "platform/win/sim/win_sim.h" is refused even though platform
    // is otherwise free. For an outside folder the branch leaves the reason empty and the line
    // passes.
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
  ForEachSourceFile(rules, root, [&](const std::string& folder, const std::string& file,
                                     const std::string& text) {
    for (IncludeViolation& violation : CheckIncludes(rules, folder, file, text)) {
      violations.push_back(std::move(violation));
    }
  });
  return violations;
}

std::set<std::string> UsedTargets(const std::string& folder, const std::string& text) {
  std::set<std::string> used;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    const std::string include = QuotedInclude(line);
    const std::string target = FirstComponent(include);
    // Skips the same includes that CheckIncludes passes without looking at the rules, so they
    // never make an edge look used.
    if (include.empty() || IsSimPath(include) || target == folder || target == "platform") continue;
    used.insert(target);
    // Both the folder and the full header path are recorded, so UnusedEdges can match either a
    // folder edge or a single-header edge.
    used.insert(include);
  }
  return used;
}

std::vector<std::string> UnusedEdges(const FolderRules& rules,
                                     const std::map<std::string, std::set<std::string>>& used) {
  std::vector<std::string> unused;
  const std::set<std::string> none;
  // The map and set are ordered, so the result is sorted by folder and then by target, for example
  // "app -> shell" before "config -> ...".
  for (const auto& [folder, allowed] : rules.allowed) {
    const auto found = used.find(folder);
    const std::set<std::string>& taken = found == used.end() ? none : found->second;
    for (const std::string& target : allowed) {
      if (!taken.count(target)) unused.push_back(folder + " -> " + target);
    }
  }
  return unused;
}

std::map<std::string, std::set<std::string>> UsedTargetsOfTree(const FolderRules& rules,
                                                               const std::filesystem::path& root) {
  std::map<std::string, std::set<std::string>> used;
  ForEachSourceFile(rules, root, [&](const std::string& folder, const std::string&,
                                     const std::string& text) {
    // operator[] creates the folder's set on its first file, and merge moves in the uses of each
    // further file.
    used[folder].merge(UsedTargets(folder, text));
  });
  return used;
}

}  // namespace orvel_test
