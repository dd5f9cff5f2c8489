/*
 * Splits a command line into arguments and quotes a single argument, following the C runtime's
 * rules. SplitCommandLine reads the program name by quote toggling alone. Every later argument
 * follows the backslash-and-quote escapes, and QuoteArgument produces text that these rules read
 * back as the same argument.
 */
#include "platform/win/sim/command_line_split.h"

namespace win_sim::internal {

namespace {
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& command_line) {
  std::vector<std::wstring> args;
  size_t i = 0;
  const size_t n = command_line.size();

  // The program name: up to the first blank outside quotes; quotes are dropped.
  std::wstring program;
  bool in_quotes = false;
  for (; i < n; ++i) {
    const wchar_t c = command_line[i];
    if (c == L'"') {
      // Backslashes have no special meaning in the program name, so a quote only toggles the
      // quoted state.
      in_quotes = !in_quotes;
    } else if (IsBlank(c) && !in_quotes) {
      break;
    } else {
      program += c;
    }
  }
  args.push_back(program);

  while (true) {
    while (i < n && IsBlank(command_line[i])) ++i;
    if (i >= n) break;
    std::wstring arg;
    in_quotes = false;
    while (i < n) {
      const wchar_t c = command_line[i];
      if (c == L'\\') {
        // Backslashes are special only right before a quote. For example, 3 backslashes and a
        // quote give one backslash and a literal quote, while 2 backslashes and a quote give one
        // backslash and the quote then toggles quoting. Without a following quote, backslashes are
        // copied as they are.
        size_t backslashes = 0;
        while (i < n && command_line[i] == L'\\') {
          ++backslashes;
          ++i;
        }
        if (i < n && command_line[i] == L'"') {
          arg.append(backslashes / 2, L'\\');
          if (backslashes % 2 == 1) {
            arg += L'"';
            ++i;
          }
        } else {
          arg.append(backslashes, L'\\');
        }
        continue;
      }
      if (c == L'"') {
        if (in_quotes && i + 1 < n && command_line[i + 1] == L'"') {
          arg += L'"';  // "" inside quotes is one literal quote
          i += 2;
          continue;
        }
        in_quotes = !in_quotes;
        ++i;
        continue;
      }
      if (IsBlank(c) && !in_quotes) break;
      arg += c;
      ++i;
    }
    args.push_back(arg);
  }
  return args;
}

std::wstring QuoteArgument(const std::wstring& argument) {
  // A non-empty argument with no blank, quote or line end is returned unchanged; an empty argument
  // always gets quotes, so it survives as "".
  if (!argument.empty() && argument.find_first_of(L" \t\n\r\"") == std::wstring::npos)
    return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes right before a quote are doubled, and one more is added to escape the quote. For
    // example, a\"b becomes "a\\\"b".
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

}  // namespace win_sim::internal
