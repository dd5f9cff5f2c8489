/*
 * Holds the detector's pure decisions and the text conversions they need. Configured strings
 * arrive as UTF-8 and are widened on each comparison against the wide names and descriptions
 * Windows reports. When a string matches, the configured spelling is returned. Window and element
 * checks first reject what is not shown on screen, then look up the owning process id among the
 * already matched processes.
 */
#include "lockdown/orvel_process_rules.h"

#include "platform/win/crt_wstring.h"

namespace orvel_process_rules {

namespace {

// Process id 0 never matches, even if an entry carries it; otherwise the first entry with that id
// is returned.
const MatchedProcess* FindMatched(uint32_t process_id,
                                  const std::vector<MatchedProcess>& matched) {
  if (process_id == 0) return nullptr;
  for (const MatchedProcess& process : matched) {
    if (process.process_id == process_id) return &process;
  }
  return nullptr;
}

// Returns the configured text rather than the candidate. For example, with "Notepad.exe"
// configured and "NOTEPAD.EXE" running, "Notepad.exe" is returned.
std::optional<std::string> FirstEqual(const std::wstring& candidate,
                                      const std::vector<std::string>& configured,
                                      bool skip_empty) {
  for (const std::string& text : configured) {
    // When skip_empty is false, an empty configured string is still compared and equals only an
    // empty candidate.
    if (skip_empty && text.empty()) continue;
    if (_wcsicmp(Utf8ToWide(text).c_str(), candidate.c_str()) == 0) return text;
  }
  return std::nullopt;
}

}  // namespace

// The lead byte sets the sequence length and first bits, and `minimum` rejects overlong forms. For
// example, C3 A9 gives length 2, code 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80
// and kept. C0 80 decodes to 0, below 0x80, and is dropped.
std::wstring Utf8ToWide(const std::string& utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      length = 1, code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
      ++i;  // a stray continuation byte or an invalid lead byte
      continue;
    }
    size_t taken = 1;
    // Stops at the first byte that is not a continuation byte, so a truncated sequence consumes
    // only its own bytes and the next lead byte starts afresh.
    while (taken < length && i + taken < utf8.size() &&
           (static_cast<unsigned char>(utf8[i + taken]) & 0xC0) == 0x80) {
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + taken]) & 0x3F);
      ++taken;
    }
    i += taken;
    // Surrogate code points and values above 0x10FFFF are dropped as well as short or overlong
    // sequences.
    const bool valid = taken == length && code >= minimum && code <= 0x10FFFF &&
                       !(code >= 0xD800 && code <= 0xDFFF);
    if (valid) wide.push_back(static_cast<wchar_t>(code));
  }
  return wide;
}

// Treats each wide unit as one code point. For example, 0xE9 becomes C3 A9. Surrogate units and
// values above 0x10FFFF are written as U+FFFD (EF BF BD).
std::string WideToUtf8(const std::wstring& wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) {
    auto code = static_cast<char32_t>(c);
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

std::optional<std::string> MatchExecutableName(const std::wstring& executable_name,
                                               const std::vector<std::string>& names) {
  return FirstEqual(executable_name, names, /*skip_empty=*/false);
}

std::optional<std::string> MatchDescription(const std::wstring& description,
                                            const std::vector<std::string>& descriptions) {
  return FirstEqual(description, descriptions, /*skip_empty=*/true);
}

const MatchedProcess* MatchWindow(const WindowFacts& window,
                                  const std::vector<MatchedProcess>& matched) {
  // A hidden, minimised or cloaked window is rejected before its rectangle or process is looked
  // at.
  if (!window.visible || window.minimised || window.cloaked) return nullptr;
  if (window.rect.IsEmpty()) return nullptr;
  return FindMatched(window.process_id, matched);
}

const MatchedProcess* MatchElement(const ElementFacts& element,
                                   const std::vector<MatchedProcess>& matched) {
  // The check guarantees a positive id before it is cast to unsigned for the lookup.
  if (!element.process_id || *element.process_id < 1) return nullptr;
  if (!element.rect || element.rect->IsEmpty()) return nullptr;
  return FindMatched(static_cast<uint32_t>(*element.process_id), matched);
}

}  // namespace orvel_process_rules
