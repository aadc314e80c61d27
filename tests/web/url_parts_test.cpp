// UrlHost, UrlPort and UrlObjectPath over the address shapes a user types.
#include <gtest/gtest.h>

#include "web/url_parts.h"

namespace {

struct AddressCase {
  std::string address;
  std::string host;
  std::string hostWithPort;
  int port;
  std::string objectPath;
};

TEST(UrlParts, Cases) {
  const std::vector<AddressCase> cases = {
      {"HTTP://WWW.Example.COM:8080/Path/Index.HTML?Q=A#F", "www.example.com", "www.example.com:8080", 8080,
       "/Path/Index.HTML?Q=A#F"},
      {"example.com", "example.com", "example.com", 80, "/"},
      {"https://secure.example.com/a/b", "secure.example.com", "secure.example.com", 443, "/a/b"},
      {"https://secure.example.com", "secure.example.com", "secure.example.com", 443, "/"},
      {"HTTPS://X.COM:9443/P", "x.com", "x.com:9443", 9443, "/P"},
      {"example.com:81/x", "example.com", "example.com:81", 81, "/x"},
      {"http://h:8080", "h", "h:8080", 8080, "/"},
      {"http://h:abc/", "h", "h:abc", 0, "/"},
      {"http://h:99x/", "h", "h:99x", 99, "/"},
      // The host of an inner address when the outer one has no scheme.
      {"a.com/go?u=http://b.com/y", "b.com", "b.com", 80, "/y"},
      // A query straight after the host stays with the host.
      {"example.com?q=1", "example.com?q=1", "example.com?q=1", 80, "/"},
      {"http://Host.Example/", "host.example", "host.example", 80, "/"},
      {"", "", "", 80, "/"},
      // Without a scheme the port rule looks at the first five letters only.
      {"httpbin.org/x", "httpbin.org", "httpbin.org", 80, "/x"},
      {"httpserver.local/x", "httpserver.local", "httpserver.local", 443, "/x"},
      // A host that also occurs inside the scheme.
      {"http://t/p?x", "t", "t", 80, "/p?x"},
      {"https://s", "s", "s", 443, "/"},
      {"HTTP://HTTP/Index", "http", "http", 80, "/Index"},
      // What stands before an "@" in the host part is user information, not the host.
      {"http://127.0.0.1:8080@a.invalid/", "a.invalid", "a.invalid", 80, "/"},
      {"http://u:p@Host.com:81/x", "host.com", "host.com:81", 81, "/x"},
      {"example.com?q=a@b", "example.com?q=a@b", "example.com?q=a@b", 80, "/"},
      // An IPv6 literal keeps its brackets; its colons are not a port.
      {"http://[::1]:8080/p", "[::1]", "[::1]:8080", 8080, "/p"},
      {"https://[::1]/", "[::1]", "[::1]", 443, "/"},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(web::UrlHost(c.address), c.host);
    EXPECT_EQ(web::UrlHost(c.address, web::HostPort::With), c.hostWithPort);
    EXPECT_EQ(web::UrlPort(c.address), c.port);
    EXPECT_EQ(web::UrlObjectPath(c.address), c.objectPath);
  }
}

TEST(UrlParts, AddressWithoutUserInformation) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://u:p@Host.com:81/X?a=b@c", "http://Host.com:81/X?a=b@c"},
      {"HTTPS://a@b@H/", "HTTPS://H/"},
      {"u@h", "h"},
      {"a.com/go?u=http://x:y@b.com/y", "a.com/go?u=http://b.com/y"},
      {"example.com?q=a@b", "example.com?q=a@b"},
      {"http://h#u@x/", "http://h#u@x/"},
      // 0xAA 0x40 is one double-byte character, not an "@".
      {"\xaa@h/p", "\xaa@h/p"},
      {"u@https://h/", "http://https://h/"},
      {"", ""},
  };
  for (const auto& [address, expected] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(web::AddressWithoutUserInformation(address), expected);
  }
}

}  // namespace
