/*
 * Holds a command line as a program, a list of switches and a list of positional arguments, parsed
 * from argv or from a Windows-style string and rebuilt from those parts on output. Each instance
 * guards its parts with its own mutex; Tokens takes that lock itself, while SetLocked and Find
 * expect the caller to hold it. Switch names are stored lower-case and looked up the same way, so
 * lookups ignore case and a repeated name overwrites the earlier entry in place. A process-wide
 * read-only instance is created on first use and can be refilled only through the cef_sim setters,
 * which pass force to Init under a separate global mutex.
 */
#include "platform/cef/cef_command_line.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/command_line_sim.h"

namespace {

// Goes through unsigned char so bytes above 0x7F reach std::tolower in range; switch names are
// compared only after this step.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Splits a Windows command line as CommandLineToArgvW does: the program token ends at the first
// blank (a space or a tab; line ends are part of a token) outside quotes and has no escapes; later
// tokens follow the backslash and quote rules.
std::vector<std::string> SplitWindowsCommandLine(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  const size_t n = text.size();
  auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < n && is_blank(text[i])) ++i;
  // All-blank or empty input yields no tokens, so Init leaves program, switches and arguments
  // empty.
  if (i >= n) return tokens;

  std::string program;
  bool quoted = false;
  // Quotes only toggle quoting and are dropped, and a backslash here is kept literally, so
  // "C:\Program Files\a.exe" x gives the program C:\Program Files\a.exe.
  for (; i < n; ++i) {
    char c = text[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && is_blank(c)) {
      break;
    } else {
      program += c;
    }
  }
  tokens.push_back(program);

  while (true) {
    while (i < n && is_blank(text[i])) ++i;
    if (i >= n) break;
    std::string token;
    bool in_quotes = false;
    // A blank ends the token only outside quotes, and a token may mix quoted and unquoted parts:
    // a" b"c gives a bc.
    while (i < n && (in_quotes || !is_blank(text[i]))) {
      if (text[i] == '\\') {
        size_t backslashes = 0;
        while (i < n && text[i] == '\\') {
          ++backslashes;
          ++i;
        }
        if (i < n && text[i] == '"') {
          token.append(backslashes / 2, '\\');
          if (backslashes % 2) {
            token += '"';
            ++i;
          }
        } else {
          token.append(backslashes, '\\');
        }
      } else if (text[i] == '"') {
        if (in_quotes && i + 1 < n && text[i + 1] == '"') {
          token += '"';  // "" inside quotes stands for one quote
          ++i;
        } else {
          in_quotes = !in_quotes;
        }
        ++i;
      } else {
        token += text[i++];
      }
    }
    // A quoted empty pair "" still yields an empty token, which is pushed like any other.
    tokens.push_back(token);
  }
  return tokens;
}

// Quotes a token for a Windows command line when it needs it.
std::string QuoteToken(const std::string& token) {
  // Non-empty tokens without blanks, line breaks or quotes are returned as is; an empty token
  // becomes "" so it survives splitting again.
  if (!token.empty() && token.find_first_of(" \t\n\r\"") == std::string::npos) return token;
  std::string out = "\"";
  // Backslashes are held back until the next character is known: before a quote they are doubled
  // and one more escapes the quote, otherwise they are written once; a"b becomes "a\"b".
  size_t backslashes = 0;
  for (char c : token) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

// The switch prefix length of a token ("--", "-" or "/"), or 0 for an argument.
size_t SwitchPrefixLength(const std::string& token) {
  // --x gives 2, -x or /x gives 1, and a bare -, / or -- gives 0; so /tmp/f counts as a switch
  // named tmp/f, and ---x as a switch named -x.
  if (token.size() > 2 && token[0] == '-' && token[1] == '-') return 2;
  if (token.size() > 1 && (token[0] == '-' || token[0] == '/') && token[1] != '-') return 1;
  return 0;
}

class CommandLineImpl : public CefCommandLine {
 public:
  // read_only_ is fixed at construction; in the code shown only the global instance passes true,
  // and only Init with force gets past it.
  explicit CommandLineImpl(bool read_only = false) : read_only_(read_only) {}

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return read_only_; }

  // The copy is always writable, even when taken from the read-only global instance.
  CefRefPtr<CefCommandLine> Copy() override {
    std::lock_guard<std::mutex> lock(mutex_);
    CefRefPtr<CommandLineImpl> copy(new CommandLineImpl());
    copy->program_ = program_;
    copy->switches_ = switches_;
    copy->arguments_ = arguments_;
    return copy.get();
  }

  void InitFromArgv(int argc, const char* const* argv) override {
    std::vector<std::string> tokens;
    // Null argv entries become empty strings and argv[0] becomes the program; on a read-only
    // instance Init runs without force, so the call is ignored with a warning.
    for (int i = 0; i < argc; ++i) tokens.emplace_back(argv[i] ? argv[i] : "");
    Init(tokens);
  }

  void InitFromString(const CefString& command_line) override {
    // The text is converted to UTF-8 and always split with the Windows rules above.
    Init(SplitWindowsCommandLine(command_line.ToString()));
  }

  void Reset() override {
    if (!Writable("Reset")) return;
    std::lock_guard<std::mutex> lock(mutex_);
    program_.clear();
    switches_.clear();
    arguments_.clear();
  }

  // Built from Tokens, so the output is normalized: the program, then switches as --name or
  // --name=value in insertion order, then the arguments, whatever order they were given in.
  void GetArgv(std::vector<CefString>& argv) override {
    argv.clear();
    for (const auto& token : Tokens()) argv.emplace_back(token);
  }

  // Each token is quoted only when needed and joined by single spaces; program C:\a b.exe, switch
  // Foo=1 and argument -v give "C:\a b.exe" --foo=1 -- -v.
  CefString GetCommandLineString() override {
    std::string text;
    for (const auto& token : Tokens()) {
      if (!text.empty()) text += ' ';
      text += QuoteToken(token);
    }
    return text;
  }

  CefString GetProgram() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return program_;
  }

  void SetProgram(const CefString& program) override {
    if (!Writable("SetProgram")) return;
    std::lock_guard<std::mutex> lock(mutex_);
    program_ = program.ToString();
  }

  bool HasSwitches() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return !switches_.empty();
  }

  // The name is lower-cased first, so HasSwitch("Foo") finds a switch given as --FOO.
  bool HasSwitch(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return Find(Lower(name.ToString())) != switches_.end();
  }

  CefString GetSwitchValue(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = Find(Lower(name.ToString()));
    // Returns empty both for a missing switch and for one without a value; HasSwitch tells them
    // apart.
    return it == switches_.end() ? std::string() : it->value;
  }

  void GetSwitches(SwitchMap& switches) override {
    switches.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    // Keys are the stored lower-case names; whether a switch had a value is lost, and a valueless
    // one maps to an empty string.
    for (const auto& s : switches_) switches[s.name] = s.value;
  }

  // Goes through Append, so a read-only line or an empty name is ignored with a warning, and an
  // existing switch of that name loses its value.
  void AppendSwitch(const CefString& name) override { Append(name.ToString(), "", false); }

  void AppendSwitchWithValue(const CefString& name, const CefString& value) override {
    Append(name.ToString(), value.ToString(), true);
  }

  bool HasArguments() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return !arguments_.empty();
  }

  void GetArguments(ArgumentList& arguments) override {
    arguments.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& a : arguments_) arguments.emplace_back(a);
  }

  // Arguments that look like switches need no escaping here, since Tokens puts a -- separator
  // before them.
  void AppendArgument(const CefString& argument) override {
    if (!Writable("AppendArgument")) return;
    std::lock_guard<std::mutex> lock(mutex_);
    arguments_.push_back(argument.ToString());
  }

  // Replaces the whole content, even of a read-only command line (the engine sets its own).
  void Init(const std::vector<std::string>& tokens, bool force = false) {
    // Writable is checked before the lock; read_only_ is const and needs none.
    if (!force && !Writable("Init")) return;
    std::lock_guard<std::mutex> lock(mutex_);
    program_.clear();
    switches_.clear();
    arguments_.clear();
    // An empty token list leaves everything cleared, which ResetGlobalCommandLine uses.
    if (tokens.empty()) return;
    program_ = tokens[0];
    bool switches_done = false;
    for (size_t i = 1; i < tokens.size(); ++i) {
      const std::string& token = tokens[i];
      // Only the first bare -- ends switch parsing and is dropped; later tokens, including a
      // second --, become arguments.
      if (!switches_done && token == "--") {
        switches_done = true;
        continue;
      }
      size_t prefix = switches_done ? 0 : SwitchPrefixLength(token);
      if (prefix == 0) {
        arguments_.push_back(token);
        continue;
      }
      std::string body = token.substr(prefix);
      // Only the first = splits, so --a=b=c gives switch a with value b=c, and --a= gives an empty
      // value that is still marked as present.
      size_t eq = body.find('=');
      if (eq == std::string::npos) {
        SetLocked(body, "", false);
      } else {
        SetLocked(body.substr(0, eq), body.substr(eq + 1), true);
      }
    }
  }

 private:
  // has_value separates --x from --x= when the line is rebuilt.
  struct Switch {
    std::string name;  // lower case
    std::string value;
    bool has_value;
  };

  // Logs the refused operation by name and returns false on the read-only instance; callers check
  // it before locking.
  bool Writable(const char* what) {
    if (!read_only_) return true;
    LOG(WARNING) << "CefCommandLine::" << what << " on a read-only command line ignored";
    return false;
  }

  // Linear search; the caller must hold mutex_ and pass an already lower-cased name.
  std::vector<Switch>::iterator Find(const std::string& lower_name) {
    return std::find_if(switches_.begin(), switches_.end(),
                        [&](const Switch& s) { return s.name == lower_name; });
  }

  // Caller holds mutex_. A name seen before keeps its position and takes the new value and flag,
  // so --a=1 --b --a gives a without a value, then b.
  void SetLocked(const std::string& name, const std::string& value, bool has_value) {
    std::string lower = Lower(name);
    auto it = Find(lower);
    if (it != switches_.end()) {
      it->value = value;
      it->has_value = has_value;
    } else {
      switches_.push_back({lower, value, has_value});
    }
  }

  void Append(const std::string& name, const std::string& value, bool has_value) {
    // One label covers both append methods; an empty name is refused because Tokens would write it
    // as a bare --, which reads back as the separator.
    if (!Writable("AppendSwitch")) return;
    if (name.empty()) {
      LOG(WARNING) << "CefCommandLine: a switch without a name is ignored";
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    SetLocked(name, value, has_value);
  }

  // Takes mutex_ itself, so GetArgv and GetCommandLineString call it unlocked; it must not be
  // called with mutex_ held, as std::mutex is not recursive.
  std::vector<std::string> Tokens() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> tokens;
    tokens.push_back(program_);
    for (const auto& s : switches_) tokens.push_back("--" + s.name + (s.has_value ? "=" + s.value : ""));
    // The separator is added only when some argument would otherwise parse as a switch or as the
    // separator itself, such as -v, /x or --.
    bool needs_separator = std::any_of(arguments_.begin(), arguments_.end(), [](const std::string& a) {
      return a == "--" || SwitchPrefixLength(a) > 0;
    });
    if (needs_separator) tokens.push_back("--");
    for (const auto& a : arguments_) tokens.push_back(a);
    return tokens;
  }

  const bool read_only_;
  std::mutex mutex_;
  std::string program_;
  // A vector rather than a map so that Tokens keeps insertion order.
  std::vector<Switch> switches_;
  std::vector<std::string> arguments_;

  IMPLEMENT_REFCOUNTING(CommandLineImpl);
};

// Serializes the cef_sim setters with each other and with GetGlobalCommandLine; each member call
// still takes the instance's own mutex_.
std::mutex g_global_mutex;

CefRefPtr<CommandLineImpl>& GlobalCommandLine() {
  // Created once on first call as a function-local static, read-only so callers cannot change it
  // through the interface.
  static CefRefPtr<CommandLineImpl> global(new CommandLineImpl(/*read_only=*/true));
  return global;
}

}  // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() { return new CommandLineImpl(); }

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  std::lock_guard<std::mutex> lock(g_global_mutex);
  // Every call returns the same instance, so a later cef_sim setter changes what earlier holders
  // see.
  return GlobalCommandLine().get();
}

namespace cef_sim {

void SetGlobalCommandLine(const std::vector<std::string>& argv) {
  std::lock_guard<std::mutex> lock(g_global_mutex);
  // force bypasses read_only_; this is the only way the global instance gets content.
  GlobalCommandLine()->Init(argv, /*force=*/true);
}

void SetGlobalCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> tokens;
  for (int i = 0; i < argc; ++i) tokens.emplace_back(argv[i] ? argv[i] : "");
  SetGlobalCommandLine(tokens);
}

void SetGlobalCommandLineFromString(const std::string& command_line) {
  std::lock_guard<std::mutex> lock(g_global_mutex);
  GlobalCommandLine()->Init(SplitWindowsCommandLine(command_line), /*force=*/true);
}

// An empty vector clears program, switches and arguments of the global instance.
void ResetGlobalCommandLine() { SetGlobalCommandLine(std::vector<std::string>{}); }

}  // namespace cef_sim
