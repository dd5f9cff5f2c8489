// The engine's string type: text held as UTF-8, converted to and from wide strings on demand.
#pragma once

#include <ostream>
#include <string>

class CefString {
 public:
  CefString() = default;
  CefString(const std::string& s) : utf8_(s) {}
  CefString(std::string&& s) : utf8_(std::move(s)) {}
  CefString(const char* s) : utf8_(s ? s : "") {}
  CefString(const std::wstring& s) { FromWString(s); }
  CefString(const wchar_t* s) { FromWString(s ? std::wstring(s) : std::wstring()); }

  std::string ToString() const { return utf8_; }
  std::wstring ToWString() const;
  std::u16string ToString16() const;
  void FromString(const std::string& s) { utf8_ = s; }
  void FromWString(const std::wstring& s);

  operator std::string() const { return utf8_; }
  operator std::wstring() const { return ToWString(); }

  bool empty() const { return utf8_.empty(); }
  size_t length() const { return utf8_.length(); }
  void clear() { utf8_.clear(); }
  const std::string& utf8() const { return utf8_; }

  friend bool operator==(const CefString& a, const CefString& b) { return a.utf8_ == b.utf8_; }
  friend bool operator<(const CefString& a, const CefString& b) { return a.utf8_ < b.utf8_; }
  friend std::ostream& operator<<(std::ostream& os, const CefString& s) { return os << s.utf8_; }

 private:
  std::string utf8_;
};

// The C API's string: the same text type.
typedef CefString cef_string_t;

// A UTF-16 string buffer of the engine's C interface.
struct cef_string_utf16_t {
  char16_t* str = nullptr;
  size_t length = 0;
  void (*dtor)(char16_t* str) = nullptr;
};

// Lower-cases `src` into `output` (which the caller clears); non-zero on success.
int cef_string_utf16_to_lower(const char16_t* src, size_t src_len, cef_string_utf16_t* output);
void cef_string_utf16_clear(cef_string_utf16_t* str);
