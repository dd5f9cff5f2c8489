/*
 * Checks the code page conversions from platform/win/windows.h. The ANSI code page acts as UTF-8,
 * and NUL-terminated inputs count their NUL. Small buffers and bad arguments return 0 with a
 * matching last error, and invalid input is replaced or refused depending on the flag. ToWide and
 * ToNarrow use the usual two calls: the first asks for the size, the second fills a buffer of that
 * size.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/win/windows.h"

namespace {

std::wstring ToWide(UINT code_page, const std::string& text) {
  // A null buffer with size 0 asks only for the length needed, and if that is 0 the result stays
  // empty.
  int size = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  // The filling call must write exactly the number of units the first call counted.
  EXPECT_EQ(MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()),
                                wide.data(), size),
            size);
  return wide;
}

std::string ToNarrow(UINT code_page, const std::wstring& wide) {
  int size = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  EXPECT_EQ(WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                text.data(), size, nullptr, nullptr),
            size);
  return text;
}

TEST(CodePagesTest, AnsiIsUtf8AndRoundTrips) {
  struct Case {
    std::string narrow;
    std::wstring wide;
  };
  // In the last case the wide side is a single wchar_t made from 0x1F600, with no surrogate pair.
  const Case cases[] = {
      {"C:\\Program Files\\Orvel", L"C:\\Program Files\\Orvel"},
      {"Pr\xC3\xBC" "fung \xE2\x9C\x93", L"Pr\u00FCfung \u2713"},
      {"\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},  // one WCHAR
  };
  // CP_ACP must give exactly the same results as CP_UTF8 in both directions.
  for (UINT code_page : {CP_ACP, CP_UTF8}) {
    for (const auto& c : cases) {
      EXPECT_EQ(ToWide(code_page, c.narrow), c.wide) << c.narrow;
      EXPECT_EQ(ToNarrow(code_page, c.wide), c.narrow) << c.narrow;
    }
  }
}

TEST(CodePagesTest, NulTerminatedLengthsCountTheNul) {
  // With length -1 the NUL is converted too. The input is a, b and a two-byte ü, which give three
  // units, and the NUL makes 4.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab\xC3\xBC", -1, nullptr, 0), 4);
  // Going back to narrow, ü takes two bytes: 1 + 1 + 2 + 1 = 5.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"ab\u00FC", -1, nullptr, 0, nullptr, nullptr), 5);
  char narrow[8];
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, L"ab\u00FC", -1, narrow, 8, nullptr, nullptr), 5);
  // The NUL counted in the 5 is written, so narrow compares as a C string.
  EXPECT_STREQ(narrow, "ab\xC3\xBC");
}

TEST(CodePagesTest, TooSmallBufferFails) {
  WCHAR wide[2];
  SetLastError(0);
  // abc needs 3 units but the buffer holds 2, so the call fails rather than truncating.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char narrow[2];
  SetLastError(0);
  // ü needs two UTF-8 bytes and the buffer has one.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00FC", 1, narrow, 1, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CodePagesTest, InvalidInputIsReplacedOrRefused) {
  // A lone continuation byte, a truncated sequence, an overlong form and an encoded surrogate.
  const std::string bad[] = {"a\x80z", "a\xE2\x9Cz", "a\xC0\xAFz", "a\xED\xA0\x80z"};
  for (const auto& text : bad) {
    std::wstring wide = ToWide(CP_UTF8, text);
    // Without flags each bad sequence becomes U+FFFD, and the neighbours a and z survive.
    EXPECT_EQ(wide.front(), L'a');
    EXPECT_EQ(wide.back(), L'z');
    EXPECT_NE(wide.find(static_cast<wchar_t>(0xFFFD)), std::wstring::npos);
    SetLastError(0);
    // With MB_ERR_INVALID_CHARS the same input is refused outright, even when only the size is
    // asked for.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                  static_cast<int>(text.size()), nullptr, 0),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
  const std::wstring surrogate = {L'a', static_cast<wchar_t>(0xD800), L'z'};
  // Without a flag the lone surrogate is replaced in the narrow output; with WC_ERR_INVALID_CHARS
  // it is refused.
  EXPECT_EQ(ToNarrow(CP_ACP, surrogate), "a\xEF\xBF\xBDz");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, surrogate.data(), 3, nullptr, 0,
                                nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePagesTest, RefusedArguments) {
  // This receives the used-default result for the ANSI case, and its lambda captures it by
  // reference.
  BOOL used = FALSE;
  struct Case {
    const char* what;
    std::function<int()> call;
    DWORD error;
  };
  // Each row gives a label, a call expected to return 0, and the last error it must set. Code page
  // 1252, flag 0x1, null or zero-length input, a default character with UTF-8, a used-default
  // pointer with ANSI and a negative output size are all refused.
  const Case cases[] = {
      {"code page 1252", [] { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 0); },
       ERROR_INVALID_PARAMETER},
      {"unknown flag", [] { return MultiByteToWideChar(CP_UTF8, 0x1, "a", 1, nullptr, 0); },
       ERROR_INVALID_FLAGS},
      {"no input", [] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, nullptr, 0); },
       ERROR_INVALID_PARAMETER},
      {"empty input", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, nullptr, 0); },
       ERROR_INVALID_PARAMETER},
      {"default char with UTF-8",
       [] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, nullptr, 0, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"used-default flag with ANSI",
       [&] { return WideCharToMultiByte(CP_ACP, 0, L"a", 1, nullptr, 0, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
      {"negative output size",
       [] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, nullptr, -1, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    // Cleared first, so the error read afterwards is the one this call set.
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

}  // namespace
