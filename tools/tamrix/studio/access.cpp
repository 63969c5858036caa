#include "access.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "errors.h"

namespace tamrix_cli {
namespace {

constexpr size_t kTokenBytes = 32;

// The value of `name` among the cookies of a Cookie header ("a=1; b=2"), if it is there.
std::optional<std::string> CookieValue(std::string_view cookies, std::string_view name) {
  while (!cookies.empty()) {
    const size_t end = std::min(cookies.find(';'), cookies.size());
    std::string_view pair = cookies.substr(0, end);
    cookies.remove_prefix(std::min(end + 1, cookies.size()));
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      return std::string(pair.substr(equals + 1));
    }
  }
  return std::nullopt;
}

}  // namespace

std::string NewAccessToken() {
  uint8_t bytes[kTokenBytes];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw CommandError{ExitCode::kRefused, std::nullopt, "making the access token",
                         std::strerror(errno)};
    }
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (const uint8_t byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0x0F];
  }
  return token;
}

AccessRules::AccessRules(std::vector<std::string> hosts, std::string token)
    : hosts_(std::move(hosts)), token_(std::move(token)) {}

// Compares in a time that does not depend on where the texts first differ.
bool AccessRules::IsToken(const std::string& text) const {
  if (text.size() != token_.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    differ |= static_cast<unsigned char>(text[i] ^ token_[i]);
  }
  return differ == 0;
}

bool AccessRules::CarriesToken(const RequestFacts& request) const {
  if (request.queryToken && IsToken(*request.queryToken)) return true;
  constexpr std::string_view kBearer = "Bearer ";
  return request.authorization.compare(0, kBearer.size(), kBearer) == 0 &&
         IsToken(request.authorization.substr(kBearer.size()));
}

AccessVerdict AccessRules::Check(const RequestFacts& request) const {
  if (std::find(hosts_.begin(), hosts_.end(), request.host) == hosts_.end()) {
    return {403, "the Host header \"" + request.host + "\" does not name this server"};
  }
  if (request.method != "GET" && request.method != "HEAD") {
    const bool fromHere =
        request.origin && std::any_of(hosts_.begin(), hosts_.end(), [&](const std::string& host) {
          return *request.origin == "http://" + host;
        });
    if (!fromHere) {
      return {403, request.origin ? "the Origin \"" + *request.origin + "\" is not this server"
                                  : "a " + request.method + " request needs an Origin header"};
    }
  }
  if (request.path.rfind("/api/", 0) == 0 && !CarriesToken(request)) {
    const std::optional<std::string> cookie = CookieValue(request.cookies, kSessionCookie);
    if (!cookie || !IsToken(*cookie)) {
      return {401, "no valid access token: open the address that tamrix studio printed"};
    }
  }
  return {};
}

std::string AccessRules::SessionCookie() const {
  return std::string(kSessionCookie) + "=" + token_ + "; HttpOnly; SameSite=Strict; Path=/";
}

}  // namespace tamrix_cli
