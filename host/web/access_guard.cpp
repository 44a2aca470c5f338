/*
 * Decides for each HTTP request whether it is served, from facts the caller has already taken out
 * of it. Check runs its tests in a fixed order: the Host, the method, for a POST its origin and
 * content type, then a token in the URL, the fetch site and last the cookie; the first test that
 * settles the matter gives the verdict. The token and port set at construction are the only state,
 * so nothing is remembered between requests.
 */
#include "access_guard.h"

#include <algorithm>
#include <random>

namespace salvor::web {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, so a char above 127 has to arrive as
  // unsigned char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string NewToken() {
  std::random_device device;  // the system's random source (getrandom on Linux)
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    const uint32_t word = device();
    // Lowest nibble first: the word 0x1234abcd adds "dcba4321". Eight words of eight digits make
    // up the token.
    for (int nibble = 0; nibble < 8; ++nibble) token += kDigits[(word >> (nibble * 4)) & 0xF];
  }
  return token;
}

std::string CookieNamed(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const size_t end = header.find(';');
    const std::string_view pair = Trimmed(header.substr(0, end));
    const size_t equals = pair.find('=');
    if (equals != std::string_view::npos && Trimmed(pair.substr(0, equals)) == name)
      return std::string(Trimmed(pair.substr(equals + 1)));
    // Without this break, end + 1 would wrap to 0 after the last pair, nothing would be removed
    // and the loop would not end.
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return {};
}

bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

AccessGuard::AccessGuard(std::string token, int port) : token_(std::move(token)), port_(port) {}

bool AccessGuard::IsOurHost(std::string_view host) const {
  const std::string h = Lower(Trimmed(host));
  const std::string port = ":" + std::to_string(port_);
  return h == "127.0.0.1" + port || h == "localhost" + port;
}

bool AccessGuard::IsOurOrigin(std::string_view origin) const {
  const std::string o = Lower(Trimmed(origin));
  const std::string port = ":" + std::to_string(port_);
  return o == "http://127.0.0.1" + port || o == "http://localhost" + port;
}

Decision AccessGuard::Check(const RequestFacts& r) const {
  if (!IsOurHost(r.host)) return {Verdict::Forbidden, "the Host header does not name this server"};
  if (r.method != "GET" && r.method != "POST") return {Verdict::Forbidden, "only GET and POST are served"};
  if (r.method == "POST") {
    if (!IsOurOrigin(r.origin)) return {Verdict::Forbidden, "a change must come from this server's own page"};
    // Parameters are dropped, so "application/json; charset=utf-8" passes; without a semicolon
    // find gives npos and the whole text is kept.
    const std::string type = Lower(r.contentType.substr(0, r.contentType.find(';')));
    if (Trimmed(type) != "application/json") return {Verdict::Forbidden, "a change is sent as JSON"};
  }
  // A token in the URL is settled here and does not fall through to the cookie: a wrong one, or
  // the right one on another path or in a POST, is refused even when the cookie is valid.
  if (r.hasQueryToken) {
    if (r.method == "GET" && r.path == "/" && SameSecret(r.queryToken, token_)) return {Verdict::EnterWithToken, ""};
    return {Verdict::Forbidden, "wrong token"};
  }
  // A browser says where a request comes from; only our own page, or the user's own
  // address bar, may read the API. Clients without the header hold the token themselves.
  const std::string site = Lower(Trimmed(r.fetchSite));
  if (r.path.rfind("/api/", 0) == 0 && !site.empty() && site != "same-origin" && site != "none")
    return {Verdict::Forbidden, "the API answers this server's own page only"};
  if (!SameSecret(CookieNamed(r.cookie, CookieName()), token_))
    return {Verdict::Forbidden, "no token: open the address salvor serve printed"};
  return {Verdict::Allow, ""};
}

std::string AccessGuard::CookieName() const { return "salvor_token_" + std::to_string(port_); }

std::string AccessGuard::CookieValue() const {
  return CookieName() + "=" + token_ + "; HttpOnly; SameSite=Strict; Path=/";
}

}  // namespace salvor::web
