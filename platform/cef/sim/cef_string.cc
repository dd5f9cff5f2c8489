/*
 * Converts the UTF-8 text a CefString stores to and from UTF-16 and wide strings with
 * Boost.Locale, and implements the C lower-case and clear helpers for UTF-16 strings, whose
 * buffers are freed through their own dtor.
 */
#include "platform/cef/cef_string.h"

#include <boost/locale/encoding_utf.hpp>
#include <cwctype>

std::u16string CefString::ToString16() const {
  return boost::locale::conv::utf_to_utf<char16_t>(utf8_);
}

std::wstring CefString::ToWString() const {
  return boost::locale::conv::utf_to_utf<wchar_t>(utf8_);
}

void CefString::FromWString(const std::wstring& s) {
  utf8_ = boost::locale::conv::utf_to_utf<char>(s);
}

int cef_string_utf16_to_lower(const char16_t* src, size_t src_len, cef_string_utf16_t* output) {
  if (!output || (!src && src_len > 0)) return 0;
  cef_string_utf16_clear(output);
  // output is cleared first, freeing any earlier buffer; the new one has room for the terminator
  // and dtor frees it with delete[].
  output->str = new char16_t[src_len + 1];
  for (size_t i = 0; i < src_len; ++i) {
    const char16_t c = src[i];
    // Code units outside the surrogate range lower-case on their own.
    output->str[i] = (c >= 0xD800 && c <= 0xDFFF)
                         ? c
                         : static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
  }
  output->str[src_len] = 0;
  output->length = src_len;
  output->dtor = [](char16_t* str) { delete[] str; };
  return 1;
}

void cef_string_utf16_clear(cef_string_utf16_t* str) {
  if (!str) return;
  // A buffer without a dtor is not freed here, only detached.
  if (str->dtor && str->str) str->dtor(str->str);
  str->str = nullptr;
  str->length = 0;
  str->dtor = nullptr;
}
