/*
 * Converts between UTF-8 byte strings and wide strings, for MultiByteToWideChar,
 * WideCharToMultiByte and two internal helpers. CP_ACP and CP_UTF8 are the only code pages
 * accepted, and both are handled as UTF-8. Each public call checks its arguments, converts the
 * whole input into a temporary string, and then either returns the size needed (when the output
 * count is 0) or copies the result out. With MB_ERR_INVALID_CHARS or WC_ERR_INVALID_CHARS, invalid
 * input fails with ERROR_NO_UNICODE_TRANSLATION. Without those flags it becomes U+FFFD, and the
 * internal helpers always work that way.
 */
#include <cstring>
#include <string>

#include "platform/win/errhandlingapi.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/stringapiset.h"
#include "platform/win/winerror.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Rejects values above 0x10FFFF and the UTF-16 surrogate range 0xD800 to 0xDFFF, so neither can be
// decoded from UTF-8 or encoded into it.
bool IsValidCodePoint(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Decodes one UTF-8 sequence at `text[*pos]`, advancing `*pos`. Returns false for an invalid
// sequence (then one byte is consumed).
bool DecodeUtf8(const unsigned char* text, size_t length, size_t* pos, char32_t* out) {
  unsigned char lead = text[*pos];
  size_t extra;
  char32_t value;
  char32_t minimum;
  if (lead < 0x80) {
    *out = lead;
    ++*pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    // `minimum` is the smallest value that needs this sequence length, so overlong forms fail at
    // the check below. For example, C0 80 builds the value 0, which is below 0x80 and is rejected.
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up cannot start a sequence.
    ++*pos;
    return false;
  }
  if (*pos + extra >= length) {  // truncated sequence
    ++*pos;
    return false;
  }
  for (size_t i = 1; i <= extra; ++i) {
    unsigned char next = text[*pos + i];
    if ((next & 0xC0) != 0x80) {
      ++*pos;
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // Every failure path advances by exactly one byte, so the caller resynchronises on the next byte
  // rather than skipping the whole bad sequence.
  if (value < minimum || !IsValidCodePoint(value)) {
    ++*pos;
    return false;
  }
  *pos += extra + 1;
  *out = value;
  return true;
}

// Precondition: `c` passed IsValidCodePoint or is kReplacement. The branch is picked by magnitude,
// giving 1 to 4 bytes; for example, U+20AC gives E2 82 AC.
void EncodeUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes `length` bytes; false when `strict` and the input is invalid.
bool DecodeAll(const char* text, size_t length, bool strict, std::wstring* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t pos = 0;
  // In lenient mode each failed decode adds one U+FFFD for the single byte it consumed. For
  // example, E2 28 A1 gives U+FFFD, '(' and U+FFFD.
  while (pos < length) {
    char32_t c;
    if (!DecodeUtf8(bytes, length, &pos, &c)) {
      if (strict) return false;
      c = kReplacement;
    }
    // Every decoded value is stored as a single wchar_t, with no splitting into surrogate pairs.
    out->push_back(static_cast<wchar_t>(c));
  }
  return true;
}

bool EncodeAll(const wchar_t* text, size_t length, bool strict, std::string* out) {
  for (size_t i = 0; i < length; ++i) {
    // Each wide unit is taken as a whole code point, so a surrogate unit counts as invalid rather
    // than being paired with its neighbour.
    char32_t c = static_cast<char32_t>(text[i]);
    if (!IsValidCodePoint(c)) {
      if (strict) return false;
      c = kReplacement;
    }
    EncodeUtf8(c, out);
  }
  return true;
}

bool IsKnownCodePage(UINT code_page) { return code_page == CP_ACP || code_page == CP_UTF8; }

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCCH multi_byte, int multi_byte_count,
                        LPWSTR wide, int wide_count) {
  if (!IsKnownCodePage(code_page)) return Fail(ERROR_INVALID_PARAMETER);
  // MB_ERR_INVALID_CHARS is the only flag accepted; any other bit fails with ERROR_INVALID_FLAGS.
  if ((flags & ~MB_ERR_INVALID_CHARS) != 0) return Fail(ERROR_INVALID_FLAGS);
  if (!multi_byte || multi_byte_count == 0 || multi_byte_count < -1 || wide_count < 0 ||
      (wide_count > 0 && !wide)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // With -1, the count includes the terminating null, so it is decoded as well and counted in the
  // result.
  size_t length = multi_byte_count == -1 ? std::strlen(multi_byte) + 1
                                         : static_cast<size_t>(multi_byte_count);
  std::wstring result;
  if (!DecodeAll(multi_byte, length, (flags & MB_ERR_INVALID_CHARS) != 0, &result)) {
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  int needed = static_cast<int>(result.size());
  // A zero output count is a size query, and nothing is written. Fail also returns 0, so callers
  // tell the two apart by whether an error was set.
  if (wide_count == 0) return needed;
  if (needed > wide_count) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(result.begin(), result.end(), wide);
  return needed;
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH wide, int wide_count, LPSTR multi_byte,
                        int multi_byte_count, LPCCH default_char, LPBOOL used_default_char) {
  if (!IsKnownCodePage(code_page)) return Fail(ERROR_INVALID_PARAMETER);
  if ((flags & ~WC_ERR_INVALID_CHARS) != 0) return Fail(ERROR_INVALID_FLAGS);
  // Default characters are not supported; passing either pointer fails, even with CP_UTF8.
  if (default_char || used_default_char) return Fail(ERROR_INVALID_PARAMETER);
  if (!wide || wide_count == 0 || wide_count < -1 || multi_byte_count < 0 ||
      (multi_byte_count > 0 && !multi_byte)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  size_t length =
      wide_count == -1 ? std::wcslen(wide) + 1 : static_cast<size_t>(wide_count);
  std::string result;
  if (!EncodeAll(wide, length, (flags & WC_ERR_INVALID_CHARS) != 0, &result)) {
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  int needed = static_cast<int>(result.size());
  if (multi_byte_count == 0) return needed;
  if (needed > multi_byte_count) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(multi_byte, result.data(), result.size());
  return needed;
}

namespace win_sim::internal {

std::string Utf8FromWide(const std::wstring& wide) {
  std::string out;
  EncodeAll(wide.data(), wide.size(), false, &out);
  return out;
}

std::wstring WideFromUtf8(const std::string& utf8) {
  std::wstring out;
  DecodeAll(utf8.data(), utf8.size(), false, &out);
  return out;
}

// Only A to Z are folded; every other character is left unchanged.
std::wstring AsciiLower(std::wstring text) {
  for (auto& c : text) {
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
  }
  return text;
}

}  // namespace win_sim::internal
