// The C run-time's wide-string comparison without regard to letter case. In the run-time's
// default "C" locale only the letters A to Z are folded.
#pragma once

int _wcsicmp(const wchar_t* a, const wchar_t* b);
