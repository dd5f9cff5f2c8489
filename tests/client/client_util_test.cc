/*
 * Checks the client's string and host helpers against fixed tables of inputs and expected outputs.
 * Reducing an address to its origin, wrapping bytes in a Base64 data address, naming network error
 * codes and termination statuses, and deciding whether a host belongs to the service are each
 * pinned case by case. Most cases run through parameterised suites whose PrintTo overloads name
 * the failing case. The last test compares the process and thread id helpers with the Win32 calls
 * made on the same thread.
 */
#include "client/client_util.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/win/processthreadsapi.h"

namespace {

struct OriginCase {
  const char* url;
  const char* origin;
};
// Without this, gtest would print a failing parameter as a raw byte dump; with it, the failure
// names the address.
void PrintTo(const OriginCase& c, std::ostream* os) { *os << '"' << c.url << '"'; }

class GetOriginTest : public testing::TestWithParam<OriginCase> {};

TEST_P(GetOriginTest, ReducesAddressToOrigin) {
  EXPECT_EQ(client::GetOrigin(GetParam().url), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, GetOriginTest,
    testing::Values(
        OriginCase{"https://exam.example.org:8443/a/b?x=1", "https://exam.example.org:8443"},
        OriginCase{"https://exam.example.org/a/b?x=1#f", "https://exam.example.org"},
        OriginCase{"http://user:pw@host.example.net/p", "http://host.example.net"},
        // Not an address: the text before the first "/" or "?".
        OriginCase{"not an address/with/path", "not an address"},
        OriginCase{"plain?query/later", "plain"},
        OriginCase{"justtext", "justtext"},
        OriginCase{"", ""},
        // Scheme without host: the textual split keeps the scheme.
        OriginCase{"file:///C:/exams/start.html", "file://"},
        OriginCase{"data:text/html;base64,PGh0bWw%2B", "data:text"}));

// The Base64 of the data goes after the MIME type, and the Base64 characters "+", "/" and "=" are
// percent-escaped as %2B, %2F and %3D, as the expected strings show.
TEST(GetDataUriTest, WrapsBase64WithMimeType) {
  EXPECT_EQ(client::GetDataUri("<p>ok</p>", "text/html"), "data:text/html;base64,PHA%2Bb2s8L3A%2B");
  // Bytes whose Base64 holds "+" and "/" are escaped for the address; NUL bytes survive.
  EXPECT_EQ(client::GetDataUri(std::string("\xfb\xff\x00", 3), "application/octet-stream"),
            "data:application/octet-stream;base64,%2B%2F8A");
}

TEST(GetDataUriTest, EmptyDataGivesNothingAfterTheComma) {
  EXPECT_EQ(client::GetDataUri("", "text/html"), "data:text/html;base64,");
}

// The MIME type is neither checked nor normalised, spaces and parameters included; the "=="
// padding of a one-byte input shows up as %3D%3D.
TEST(GetDataUriTest, MimeTypeIsInsertedUnchanged) {
  EXPECT_EQ(client::GetDataUri("a", "text/plain; charset=utf-8"),
            "data:text/plain; charset=utf-8;base64,YQ%3D%3D");
}

struct NetErrorCase {
  int code;
  const char* text;
};
// Failing cases are named by their numeric code.
void PrintTo(const NetErrorCase& c, std::ostream* os) { *os << c.code; }

class NetErrorToStringTest : public testing::TestWithParam<NetErrorCase> {};

TEST_P(NetErrorToStringTest, GivesTheTextOfTheCode) {
  EXPECT_EQ(client::NetErrorToString(GetParam().code), GetParam().text);
}

// Known codes give the table's name, a colon and its description exactly as stored. The last case
// spells the minimum int as -2147483647 - 1 because the literal 2147483648 does not fit in int,
// and it checks that this value prints in full.
INSTANTIATE_TEST_SUITE_P(
    Codes, NetErrorToStringTest,
    testing::Values(
        NetErrorCase{0, "NONE: Error None."},
        NetErrorCase{-1, "IO_PENDING: An asynchronous IO operation is not yet complete."},
        NetErrorCase{-3, "ABORTED: An operation was aborted (due to user action)."},
        NetErrorCase{-105, "NAME_NOT_RESOLVED: The host name could not be resolved."},
        NetErrorCase{-109,
                     "ADDRESS_UNREACHABLE: The IP address is unreachable.  This usually means "
                     "that there is no route to the specified host or network."},
        NetErrorCase{-154,
                     "WS_THROTTLE_QUEUE_TOO_LARGE: here are too many pending WebSocketJob "
                     "instances, so the new job was not pushed to the queue."},
        NetErrorCase{-167,
                     "SSL_SERVER_CERT_BAD_FORMAT: The SSL server presented a certificate which "
                     "could not be decoded"},
        NetErrorCase{-202,
                     "CERT_AUTHORITY_INVALID: The server responded with a certificate that is "
                     "signed by an authority we don't trust."},
        NetErrorCase{-310,
                     "TOO_MANY_REDIRECTS: Attempting to load an URL resulted in too many "
                     "redirects."},
        NetErrorCase{-815,
                     "DNS_CACHE_INVALIDATION_IN_PROGRESS: turned when DNS cache invalidation is "
                     "in progress. This is a transient error. Callers may want to retry later."},
        NetErrorCase{-816,
                     "ERR_DNS_FORMAT_ERROR: The DNS server responded with a format error response "
                     "code."},
        NetErrorCase{-819,
                     "ERR_DNS_REFUSED: The DNS server responded that the request was refused."},
        NetErrorCase{-906,
                     "BLOB_REFERENCED_FILE_UNAVAILABLE: A file that we referenced during "
                     "construction is not accessible to the renderer trying to create the blob."},
        // Codes outside the table: the decimal code.
        NetErrorCase{-24, "-24"}, NetErrorCase{-42, "-42"}, NetErrorCase{-907, "-907"},
        NetErrorCase{5, "5"}, NetErrorCase{-2147483647 - 1, "-2147483648"}));

// Only the description of -820 is fixed here. Its name is taken as the text before the first colon
// and must differ from the names of the neighbouring DNS codes -816 to -819, so -820 does not
// reuse a neighbour's name.
TEST(NetErrorToStringTest, DnsRcodeFailureHasItsOwnName) {
  const std::string text = client::NetErrorToString(-820);
  EXPECT_TRUE(text.ends_with(
      ": The DNS server responded with an rcode indicating that the request failed."))
      << text;
  const std::string name = text.substr(0, text.find(':'));
  for (int code : {-816, -817, -818, -819}) {
    const std::string other = client::NetErrorToString(code);
    EXPECT_NE(other.substr(0, other.find(':')), name);
  }
}

TEST(TerminationStatusToStringTest, NamesKnownStatusesOnly) {
  const char* names[] = {"ABNORMAL_TERMINATION", "PROCESS_WAS_KILLED", "PROCESS_CRASHED",
                         "PROCESS_OOM",          "LAUNCH_FAILED",      "INTEGRITY_FAILURE"};
  // Statuses 0 to 5 index the names array in order; 6, one past the end, and -1 must both give an
  // empty string rather than a name.
  for (int status = 0; status < 6; ++status) {
    EXPECT_EQ(client::TerminationStatusToString(status), names[status]);
  }
  EXPECT_EQ(client::TerminationStatusToString(6), "");
  EXPECT_EQ(client::TerminationStatusToString(-1), "");
}

struct TrustCase {
  const char* url;
  bool trusted;
};
void PrintTo(const TrustCase& c, std::ostream* os) { *os << '"' << c.url << '"'; }

class IsTrustedHostTest : public testing::TestWithParam<TrustCase> {};

TEST_P(IsTrustedHostTest, TrustsOnlyTheServiceHosts) {
  EXPECT_EQ(client::IsTrustedHost(GetParam().url), GetParam().trusted) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, IsTrustedHostTest,
    testing::Values(TrustCase{"https://www.orvelcorvane.com/start", true},
                    TrustCase{"http://WWW.OrvelCorvane.COM:8080/x?y", true},
                    TrustCase{"https://cdn-app-1.orvelcorvane.com/app.js", true},
                    TrustCase{"https://CDN-APP-eu.west.orvelcorvane.com/", true},
                    TrustCase{"https://cdn-app-.orvelcorvane.com/", false},
                    TrustCase{"https://orvelcorvane.com/", false},
                    TrustCase{"https://exam.orvelcorvane.com/", false},
                    TrustCase{"https://www.orvelcorvane.com.evil.example/", false},
                    TrustCase{"https://www.orvelcorvane.community/", false},
                    TrustCase{"https://evilorvelcorvane.com/", false},
                    TrustCase{"https://cdn-app-1.orvelcorvane.com.evil.example/", false},
                    TrustCase{"www.orvelcorvane.com", false}, TrustCase{"", false},
                    TrustCase{"not a url at all", false}));

// Both helpers must agree with the Win32 functions called on the same thread.
TEST(ProcessAndThreadIdsTest, AreThoseOfTheCaller) {
  EXPECT_EQ(client::CurrentProcessId(), GetCurrentProcessId());
  EXPECT_EQ(client::CurrentThreadId(), GetCurrentThreadId());
}

}  // namespace
