// Who may use the studio: a web server that can move a motor must not be reachable by other
// machines, nor by other web pages in the same browser. The rules here need no HTTP library: they
// take the request's method, path and headers as texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tamrix_cli {

// A fresh access token: 32 bytes from the system's random source, as 64 hexadecimal digits.
// A CommandError when the system gives none.
std::string NewAccessToken();

// The name of the cookie that carries the token once the page has exchanged it.
inline constexpr char kSessionCookie[] = "tamrix_studio";

// The request as the checks see it.
struct RequestFacts {
  std::string method;
  std::string path;
  std::string host;                   // the Host header
  std::optional<std::string> origin;  // the Origin header
  std::string authorization;          // the Authorization header
  std::string cookies;                // the Cookie header
  std::optional<std::string> queryToken;  // ?token=
};

// What the checks decided: go on (status 0), or answer with `status` and `reason`.
struct AccessVerdict {
  int status = 0;
  std::string reason;
};

class AccessRules {
 public:
  // `hosts`: the Host headers that name this server (its listening address and localhost, with
  // the port); `token`: the access token.
  AccessRules(std::vector<std::string> hosts, std::string token);

  // The Host header must name this server (against DNS rebinding); anything but GET and HEAD
  // must carry an Origin of this server (against other pages' forms and scripts); an /api/ call
  // must carry the token (query or Bearer) or the session cookie.
  AccessVerdict Check(const RequestFacts& request) const;
  // Whether the request carries the token itself (not the cookie).
  bool CarriesToken(const RequestFacts& request) const;
  // The Set-Cookie value that hands the token to the browser.
  std::string SessionCookie() const;

 private:
  bool IsToken(const std::string& text) const;

  std::vector<std::string> hosts_;
  std::string token_;
};

}  // namespace tamrix_cli
