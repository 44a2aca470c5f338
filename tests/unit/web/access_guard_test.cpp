/*
 * Tests the check that decides from a request's method, path, Host, Origin, cookie and fetch site
 * whether to serve it. The small helpers for cookies and tokens come first. Then one table of
 * requests runs through a single guard with a known token and port, so a row needs no server, only
 * the facts of a request and the verdict it must get.
 */
#include "access_guard.h"

#include <gtest/gtest.h>

namespace salvor::web {
namespace {

TEST(AccessGuard, CookiesAndTokens) {
  // The blanks around a cookie's pair are dropped: the one after the first semicolon and the one
  // after "abc". The next line needs the whole name to match, not its ending.
  EXPECT_EQ(CookieNamed("a=1; salvor_token=abc ;b=2", "salvor_token"), "abc");
  EXPECT_EQ(CookieNamed("xsalvor_token=abc", "salvor_token"), "");
  EXPECT_EQ(CookieNamed("", "salvor_token"), "");
  const std::string one = NewToken(), two = NewToken();
  EXPECT_EQ(one.size(), 64u);
  EXPECT_EQ(one.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(one, two);
  EXPECT_TRUE(SameSecret("abc", "abc"));
  EXPECT_FALSE(SameSecret("abc", "abd"));
  // A secret's beginning is not enough: the lengths must agree too.
  EXPECT_FALSE(SameSecret("abc", "ab"));
}

TEST(AccessGuard, Verdicts) {
  const AccessGuard guard(std::string(64, 'a'), 8080);
  // The cookie's name carries the port, because browsers share cookies between the ports of one
  // host.
  const std::string cookie = "salvor_token_8080=" + std::string(64, 'a');
  const std::string ours = "http://127.0.0.1:8080";
  struct Case {
    const char* what;
    // Filled by position, mostly with strings: two swapped fields would still compile, and the row
    // would test something else.
    RequestFacts request;
    Verdict verdict;
  };
  const Case cases[] = {
      {"a page request with the cookie", {"GET", "/", "127.0.0.1:8080", "", cookie, "", "", false, ""}, Verdict::Allow},
      {"localhost", {"GET", "/api/state", "LOCALHOST:8080", "", cookie, "", "", false, ""}, Verdict::Allow},
      {"the entry", {"GET", "/", "127.0.0.1:8080", "", "", "", std::string(64, 'a'), true, ""}, Verdict::EnterWithToken},
      {"the entry elsewhere", {"GET", "/api/state", "127.0.0.1:8080", "", "", "", std::string(64, 'a'), true, ""},
       Verdict::Forbidden},
      {"no cookie", {"GET", "/", "127.0.0.1:8080", "", "", "", "", false, ""}, Verdict::Forbidden},
      {"a rebound name", {"GET", "/", "evil.example:8080", "", cookie, "", "", false, ""}, Verdict::Forbidden},
      {"no Host", {"GET", "/", "", "", cookie, "", "", false, ""}, Verdict::Forbidden},
      {"a JSON change of ours", {"POST", "/api/open", "127.0.0.1:8080", ours, cookie, "application/json; charset=utf-8", "", false, ""},
       Verdict::Allow},
      {"another origin", {"POST", "/api/open", "127.0.0.1:8080", "http://127.0.0.1:9090", cookie, "application/json", "", false, ""},
       Verdict::Forbidden},
      {"the null origin", {"POST", "/api/open", "127.0.0.1:8080", "null", cookie, "application/json", "", false, ""},
       Verdict::Forbidden},
      {"a form post", {"POST", "/api/open", "127.0.0.1:8080", ours, cookie, "text/plain", "", false, ""}, Verdict::Forbidden},
      {"DELETE", {"DELETE", "/api/open", "127.0.0.1:8080", ours, cookie, "application/json", "", false, ""}, Verdict::Forbidden},
      {"the cookie of a server on another port",
       {"GET", "/api/state", "127.0.0.1:8080", "", "salvor_token_9090=" + std::string(64, 'a'), "", "", false, ""},
       Verdict::Forbidden},
      {"our page", {"GET", "/api/state", "127.0.0.1:8080", "", cookie, "", "", false, "same-origin"}, Verdict::Allow},
      {"the address bar", {"GET", "/api/log", "127.0.0.1:8080", "", cookie, "", "", false, "none"}, Verdict::Allow},
      {"a page on another port", {"GET", "/api/preview/image", "127.0.0.1:8080", "", cookie, "", "", false, "same-site"},
       Verdict::Forbidden},
      {"another site", {"GET", "/api/state", "127.0.0.1:8080", "", cookie, "", "", false, "Cross-Site"}, Verdict::Forbidden},
  };
  for (const Case& c : cases) EXPECT_EQ(guard.Check(c.request).verdict, c.verdict) << c.what;
  const std::string set = guard.CookieValue();
  EXPECT_NE(set.find("HttpOnly"), std::string::npos);
  // Ports do not count in what a browser calls a site, so SameSite=Strict does not keep out a page
  // on another port; the "same-site" row above does.
  EXPECT_NE(set.find("SameSite=Strict"), std::string::npos);
}

}  // namespace
}  // namespace salvor::web
