// Who may talk to the server: a page on this machine that was given the token. The token
// comes once in the URL printed at start, becomes an HttpOnly, SameSite=Strict cookie, and
// every request needs it. The Host header must name the loopback address and our port (a
// page of another site that rebinds its name to 127.0.0.1 sends its own name), and a
// request that changes anything is a JSON POST whose Origin is ours. A cookie reaches
// every port of the host, so its name carries our port (another server's does not replace
// ours), and a browser's read of the API from another origin (a page on another port
// showing our pictures) is refused by its Sec-Fetch-Site.
#pragma once
#include <string>
#include <string_view>

namespace salvor::web {

struct RequestFacts {
  std::string method;       // "GET", "POST" …
  std::string path;         // without the query
  std::string host;         // the Host header
  std::string origin;       // the Origin header, empty when absent
  std::string cookie;       // the Cookie header
  std::string contentType;  // the Content-Type header
  std::string queryToken;   // ?token= of the request, empty when absent
  bool hasQueryToken = false;
  std::string fetchSite;    // the Sec-Fetch-Site header, empty when absent
};

enum class Verdict {
  Allow,
  EnterWithToken,  // the right token in the URL: set the cookie, send the page without it
  Forbidden,
};

struct Decision {
  Verdict verdict;
  std::string why;  // for a forbidden request, in words
};

class AccessGuard {
 public:
  AccessGuard(std::string token, int port);

  // "salvor_token_PORT".
  std::string CookieName() const;

  Decision Check(const RequestFacts& request) const;
  // The Set-Cookie value that carries the token.
  std::string CookieValue() const;
  const std::string& token() const { return token_; }

 private:
  bool IsOurHost(std::string_view host) const;
  bool IsOurOrigin(std::string_view origin) const;

  std::string token_;
  int port_;
};

// 32 random bytes as 64 hexadecimal digits.
std::string NewToken();

// The value of one cookie in a Cookie header, empty when it is not there.
std::string CookieNamed(std::string_view header, std::string_view name);

// Equal texts, in a time that does not depend on where they first differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace salvor::web
