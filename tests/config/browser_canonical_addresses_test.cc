// Addresses in the form the browser produces them (scheme and host in lower case, default port
// dropped, dot segments resolved, characters outside the URL code points escaped, incomplete
// escapes and characters such as "|", "^", "[", "{" kept as they are), checked against the kind
// of list a testing application writes: every one for an admitted origin and path passes, every
// other one is refused.
#include <gtest/gtest.h>

#include "config/address_prefix_list.h"

namespace {

const AddressPrefixList& ApplicationList() {
  static const AddressPrefixList list({"https://assess.exam.example/app/", "exam.example",
                                       ".items.example", "https://cdn.example:8443/lib/",
                                       "wss://live.example/socket", "blob:"});
  return list;
}

TEST(BrowserCanonicalAddressesTest, EveryAddressOfAnAdmittedOriginPasses) {
  const char* const addresses[] = {
      // Hosts and schemes.
      "https://exam.example/",
      "http://exam.example/",
      "ws://exam.example/socket",
      "wss://exam.example/socket",
      "https://www.exam.example/",
      "https://a.b.exam.example/x",
      "http://sub.exam.example/x",
      "https://xn--exm-qla.exam.example/",
      "https://a-b.exam.example/",
      "https://a_b.exam.example/",
      "https://1.exam.example/",
      "https://assess.exam.example/app/start?session=1",
      "https://assess.exam.example/app/",
      "https://assess.exam.example/other",
      "https://bank.items.example/item/1",
      "https://a.b.items.example/",
      "wss://rt.items.example/ws",
      "http://img.items.example/x.png",
      "https://items-cdn.items.example/",
      "https://cdn.example:8443/lib/app.js",
      "https://cdn.example:8443/lib/a%2Fb.js",
      "https://cdn.example:8443/lib/x?v=1.2.3",
      "wss://live.example/socket",
      "wss://live.example/socket/room?id=7",
      // User information.
      "https://user@exam.example/",
      "https://user:pass@exam.example/app",
      "https://user%40mail.example:p%3Ass@exam.example/",
      "https://:pass@exam.example/",
      "https://user:@exam.example/",
      "https://u:p@www.exam.example/",
      "https://%C3%A9l%C3%A8ve:x@exam.example/",
      "https://user:pa%24%24@cdn.example:8443/lib/x.js",
      // Escapes, complete and incomplete.
      "https://exam.example/foo%2",
      "https://exam.example/foo%",
      "https://exam.example/foo%zz",
      "https://exam.example/%",
      "https://exam.example/%%",
      "https://exam.example/foo%2/bar",
      "https://exam.example/a%2Fb",
      "https://exam.example/a%5Cb",
      "https://exam.example/a%252Fb",
      "https://exam.example/a%2F..%2Fb",
      "https://exam.example/%2e%2e%2f",
      "https://exam.example/..%2F",
      "https://exam.example/caf%C3%A9",
      "https://exam.example/%E2%82%AC",
      "https://exam.example/a%20b",
      "https://exam.example/a%22b%3Cc%3E",
      "https://exam.example/a%00b",
      "https://exam.example/%FF",
      "https://exam.example/%C0%AF",
      "https://exam.example/a%0Ab",
      "https://exam.example/a%09b",
      "https://exam.example/%25",
      "https://exam.example/%252e%252e/",
      "https://exam.example/%3F?x",
      "https://exam.example/%23",
      "https://assess.exam.example/app/foo%2",
      "https://assess.exam.example/app/%",
      "https://assess.exam.example/app/a%2Fb",
      // Characters the browser leaves in paths.
      "https://exam.example/a|b",
      "https://exam.example/a^b",
      "https://exam.example/[x]",
      "https://exam.example/a{b}",
      "https://exam.example/a%7Bb%7D",
      "https://exam.example/a%60b",
      "https://exam.example/!$&'()*+,;=:@",
      "https://exam.example/a@b",
      "https://exam.example/a:b",
      "https://exam.example/~user/",
      "https://exam.example/a;jsessionid=123",
      "https://exam.example/a.b.c",
      "https://exam.example/.well-known/x",
      "https://exam.example/..a/",
      "https://exam.example/a../",
      "https://exam.example/...",
      "https://exam.example/.a",
      "https://exam.example/a//b",
      "https://exam.example//",
      "https://exam.example/a/",
      "https://exam.example/a/b/c/d/e/f/g.html",
      "https://assess.exam.example/app/a|b^c[d]",
      // Queries and fragments.
      "https://exam.example/?",
      "https://exam.example/#",
      "https://exam.example/?q=a%20b&r=c+d",
      "https://exam.example/?q={json}",
      "https://exam.example/?q=a|b^c",
      "https://exam.example/?q=%27x%27",
      "https://exam.example/?q=a\\b",
      "https://exam.example/?q=/../x",
      "https://exam.example/?next=https://evil.example/",
      "https://exam.example/?a=1&a=2",
      "https://exam.example/path?%",
      "https://exam.example/path?%2",
      "https://exam.example/?q=%E2%82%AC",
      "https://exam.example/#frag",
      "https://exam.example/#a#b",
      "https://exam.example/#%20x",
      "https://exam.example/#/route/../x",
      "https://exam.example/?q=a#b?c",
      // Blobs of admitted origins.
      "blob:https://exam.example/550e8400-e29b-41d4-a716-446655440000",
      "blob:https://www.exam.example/550e8400-e29b-41d4-a716-446655440000",
      "blob:https://assess.exam.example/550e8400-e29b-41d4-a716-446655440000",
      "blob:https://cdn.example:8443/550e8400-e29b-41d4-a716-446655440000",
      "blob:https://bank.items.example/550e8400-e29b-41d4-a716-446655440000",
  };
  for (const char* address : addresses) {
    EXPECT_TRUE(ApplicationList().Matches(address)) << address;
  }
}

TEST(BrowserCanonicalAddressesTest, EveryOtherAddressIsRefused) {
  const char* const addresses[] = {
      "https://evil.example/",
      "https://evilexam.example/",
      "https://exam.example.evil.example/",
      "https://exam.example@evil.example/",
      "https://evil.example/exam.example",
      "https://evil.example/?exam.example",
      "https://evil.example/#exam.example",
      "https://exam.example:8443/",
      "http://exam.example:443/",
      "ftp://exam.example/",
      "https://items.example/",
      "https://evilitems.example/",
      "https://items.example.evil.example/",
      "https://cdn.example/lib/x.js",
      "http://cdn.example:8443/lib/x.js",
      "https://cdn.example:8443/other/x.js",
      "https://cdn.example:8443/lib%2F..%2Fother/x.js",
      "https://cdn.example:8443/lib/..%2Fother/x.js",
      "https://cdn.example:8443/lib/%2e%2e%5Cother",
      "https://cdn.example:8443/lib/..%5C..%5Cother",
      "ws://live.example/socket",
      "wss://live.example/other",
      "https://live.example/socket",
      "wss://evil.example/socket",
      "blob:https://evil.example/550e8400-e29b-41d4-a716-446655440000",
      "blob:https://evil.example/../exam.example/x",
      "blob:null/550e8400-e29b-41d4-a716-446655440000",
      "data:text/html,<script>alert(1)</script>",
      "javascript:alert(1)",
      "file:///C:/exam.example/x",
      "chrome-extension://exam.example/x",
      "https://xn--exam-example.evil.example/",
      "http://127.0.0.1/",
      "https://[::1]/",
  };
  for (const char* address : addresses) {
    EXPECT_FALSE(ApplicationList().Matches(address)) << address;
  }
}

}  // namespace
