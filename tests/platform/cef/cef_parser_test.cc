/*
 * Checks URL parsing and building, plus the Base64 and URI encoding helpers. Parsing must
 * canonicalize an absolute address into its parts, refuse anything else and clear the parts on
 * failure; building does the reverse from parts. The encoders are checked by round trips and fixed
 * outputs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cef/cef_parser.h"

namespace {

// Expected parts of one parsed address; a default port is expected as "", and in these cases
// origin ends with "/" for addresses with a host and is empty otherwise.
struct UrlCase {
  const char* input;
  const char* spec;
  const char* scheme;
  const char* host;
  const char* port;
  const char* origin;
  const char* path;
  const char* query;
  const char* fragment;
};

class CefParseUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(CefParseUrlTest, GivesCanonicalParts) {
  const UrlCase& c = GetParam();
  CefURLParts parts;
  ASSERT_TRUE(CefParseURL(c.input, parts)) << c.input;
  EXPECT_EQ(parts.spec.ToString(), c.spec);
  EXPECT_EQ(parts.scheme.ToString(), c.scheme);
  EXPECT_EQ(parts.host.ToString(), c.host);
  EXPECT_EQ(parts.port.ToString(), c.port);
  EXPECT_EQ(parts.origin.ToString(), c.origin);
  EXPECT_EQ(parts.path.ToString(), c.path);
  EXPECT_EQ(parts.query.ToString(), c.query);
  EXPECT_EQ(parts.fragment.ToString(), c.fragment);
}

// Traced cases: port 443 on https and 80 on http are dropped and reported as "", and "/a/../b"
// resolves to "/b". Surrounding spaces are trimmed; %7e becomes "~" while %2f stays escaped and
// upper-cased, and a space becomes %20. Backslashes after an http(s) scheme act as slashes, a
// stray "%" becomes "%25", and a second "#" becomes "%23". Schemes without "//" keep host and
// origin empty and put everything after the colon in path.
INSTANTIATE_TEST_SUITE_P(
    Addresses, CefParseUrlTest,
    ::testing::Values(
        UrlCase{"HTTPS://Exam.Example:443/App?x=1#top", "https://exam.example/App?x=1#top", "https",
                "exam.example", "", "https://exam.example/", "/App", "x=1", "top"},
        UrlCase{"https://exam.example:8443/a/../b", "https://exam.example:8443/b", "https",
                "exam.example", "8443", "https://exam.example:8443/", "/b", "", ""},
        UrlCase{"http://exam.example", "http://exam.example/", "http", "exam.example", "",
                "http://exam.example/", "/", "", ""},
        UrlCase{"http://exam.example:80", "http://exam.example/", "http", "exam.example", "",
                "http://exam.example/", "/", "", ""},
        UrlCase{"  https://exam.example/%7euser/a%2fb  ", "https://exam.example/~user/a%2Fb",
                "https", "exam.example", "", "https://exam.example/", "/~user/a%2Fb", "", ""},
        UrlCase{"https://[::1]:9000/x", "https://[::1]:9000/x", "https", "[::1]", "9000",
                "https://[::1]:9000/", "/x", "", ""},
        UrlCase{"https://exam.example/a b", "https://exam.example/a%20b", "https", "exam.example",
                "", "https://exam.example/", "/a%20b", "", ""},
        UrlCase{"https:\\\\exam.example\\app", "https://exam.example/app", "https",
                "exam.example", "", "https://exam.example/", "/app", "", ""},
        UrlCase{"https://exam.example/100%?q#a#b", "https://exam.example/100%25?q#a%23b", "https",
                "exam.example", "", "https://exam.example/", "/100%25", "q", "a%23b"},
        UrlCase{"data:text/html;base64,PGI+", "data:text/html;base64,PGI+", "data", "", "", "",
                "text/html;base64,PGI+", "", ""},
        UrlCase{"about:blank", "about:blank", "about", "", "", "", "blank", "", ""},
        UrlCase{"spotify:track:1", "spotify:track:1", "spotify", "", "", "", "track:1", "", ""}));

TEST(CefParseUrlErrorsTest, RefusesWhatIsNotAnAbsoluteAddress) {
  for (const char* input : {"", "   ", "exam.example/app", "/relative/path", "https://", "http:///x",
                            "://exam.example", "ht tp://x"}) {
    CefURLParts parts;
    // Pre-filled so the test sees that a failed parse clears earlier contents rather than leaving
    // them.
    parts.host = "stale";
    EXPECT_FALSE(CefParseURL(input, parts)) << input;
    EXPECT_TRUE(parts.host.empty()) << input;
  }
}

TEST(CefParseUrlTest, KeepsUserInformationApart) {
  CefURLParts parts;
  // Text before "@" is user information, so the host is the part after it.
  ASSERT_TRUE(CefParseURL("https://exam.example@evil.example/", parts));
  EXPECT_EQ(parts.host.ToString(), "evil.example");
  EXPECT_EQ(parts.username.ToString(), "exam.example");
  // Parsing into the same parts again; the origin leaves out the credentials and is lower-cased.
  ASSERT_TRUE(CefParseURL("https://u:p@Exam.Example/", parts));
  EXPECT_EQ(parts.password.ToString(), "p");
  EXPECT_EQ(parts.origin.ToString(), "https://exam.example/");
}

TEST(CefCreateUrlTest, BuildsFromParts) {
  CefURLParts parts;
  parts.scheme = "https";
  parts.host = "Exam.Example";
  parts.port = "443";
  parts.path = "/a";
  parts.query = "q=1";
  CefString url;
  // Building canonicalizes too: host lower-cased and 443 dropped for https; empty parts are
  // refused.
  ASSERT_TRUE(CefCreateURL(parts, url));
  EXPECT_EQ(url.ToString(), "https://exam.example/a?q=1");
  EXPECT_FALSE(CefCreateURL(CefURLParts(), url));
}

TEST(CefBase64Test, RoundTripsAndRefusesBrokenText) {
  // NUL and 0xff bytes check the codec on binary data; empty input encodes to an empty string and
  // is not decoded.
  for (const std::string& text : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
    CefString encoded = CefBase64Encode(text.data(), text.size());
    if (text.empty()) {
      EXPECT_TRUE(encoded.empty());
      continue;
    }
    CefRefPtr<CefBinaryValue> decoded = CefBase64Decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(std::string(static_cast<const char*>(decoded->GetRawData()), decoded->GetSize()),
              text);
  }
  EXPECT_EQ(CefBase64Encode("<b>", 3).ToString(), "PGI+");
  // Refused: "PGI" is an incomplete group, "=" in the middle is misplaced padding, "*" is outside
  // the alphabet.
  EXPECT_FALSE(CefBase64Decode("PGI"));
  EXPECT_FALSE(CefBase64Decode("P=I+"));
  EXPECT_FALSE(CefBase64Decode("PG*+"));
}

TEST(CefUriEncodeTest, EscapesAllButUnreservedMarks) {
  // Without the flag, everything but ASCII letters and -_.!~*'() is escaped, including "+", "/",
  // "=", "?" and "&", and "é" becomes its two UTF-8 bytes; with true, a space becomes "+".
  EXPECT_EQ(CefURIEncode("a b+c/=?&é-_.!~*'()", false).ToString(),
            "a%20b%2Bc%2F%3D%3F%26%C3%A9-_.!~*'()");
  EXPECT_EQ(CefURIEncode("a b", true).ToString(), "a+b");
}

}  // namespace
