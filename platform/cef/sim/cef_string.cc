#include "platform/cef/cef_string.h"

#include <boost/locale/encoding_utf.hpp>

std::wstring CefString::ToWString() const {
  return boost::locale::conv::utf_to_utf<wchar_t>(utf8_);
}

void CefString::FromWString(const std::wstring& s) {
  utf8_ = boost::locale::conv::utf_to_utf<char>(s);
}
