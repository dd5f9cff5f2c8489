// The C run-time's _wcsicmp in its default "C" locale: only A to Z are folded.
#include "platform/win/crt_wstring.h"

namespace {

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }

}  // namespace

int _wcsicmp(const wchar_t* a, const wchar_t* b) {
  while (true) {
    const wchar_t ca = FoldAscii(*a++);
    const wchar_t cb = FoldAscii(*b++);
    if (ca != cb || ca == L'\0') return static_cast<int>(ca) - static_cast<int>(cb);
  }
}
