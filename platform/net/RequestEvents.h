#pragma once

#include <string.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/HResult.h"

namespace net {

// A user name and password for a server or a proxy. Kept in memory only, and wiped when it
// goes.
struct Credentials {
  enum class Scheme { Unknown, Basic, Digest };

  std::string userName;
  std::string password;
  // How the site that took them wants them; Unknown lets the first answer say.
  Scheme scheme = Scheme::Unknown;

  Credentials() = default;
  Credentials(std::string user, std::string secret)
      : userName(std::move(user)), password(std::move(secret)) {}
  Credentials(const Credentials&) = default;
  Credentials& operator=(const Credentials&) = default;
  ~Credentials() {
    ::explicit_bzero(userName.data(), userName.size());
    ::explicit_bzero(password.data(), password.size());
  }
};

// A server (401) or a proxy (407) that wants a login before it takes the request.
struct AuthChallenge {
  bool proxy = false;
  std::string url;    // the address that answered
  std::string realm;  // as the challenge names it; may be empty
  // The scheme the answer will go with: Digest when the site offers it, else Basic.
  Credentials::Scheme scheme = Credentials::Scheme::Basic;
  // How many times this request has asked already (0 the first time): a second ask means
  // the last answer was refused.
  int refused = 0;
};

// What the visitor is asked when a server or a proxy wants a login: the challenge as it reads
// for a person.
struct LoginPrompt {
  bool proxy = false;
  std::u16string site;   // scheme, host and port of the server that asked; empty for a proxy
  std::u16string realm;  // as the server names it; may be empty
  bool refused = false;  // the last name and password were not accepted
};

// One request of a chain that redirects and logins can make of one Post.
struct Transaction {
  std::string url;
  bool withBody = true;  // a POST with the body, else a GET
};

// What a Request reports, in this order, on the thread that runs Request::Post.
class RequestEvents {
 public:
  // The request is about to connect.
  virtual void OnStart() {}
  // Header lines ("Name: value", no line ends) to add to the next request of the chain.
  virtual std::vector<std::string> OnBeginningTransaction(const Transaction& next) { return {}; }
  // Bytes of the body sent so far and received so far; the total is the body size.
  virtual void OnProgress(std::uint64_t sent, std::uint64_t total) {}
  // An answer's status and its header block (status line included): redirects and
  // challenges on the way, then the final response.
  virtual void OnResponse(std::int32_t statusCode, std::string_view headers) {}
  // The answer redirects to `to`, which the next request of the chain goes to.
  virtual void OnRedirect(std::int32_t statusCode, const Transaction& to) {}
  // A login is needed; the credentials to send again with, or nothing to take the answer as
  // it is.
  virtual std::optional<Credentials> OnAuthenticate(const AuthChallenge& challenge) {
    return std::nullopt;
  }
  // A chunk of the response body. Returning false ends the request as failed.
  virtual bool OnDataAvailable(std::span<const char> data) { return true; }
  // The request has ended: S_OK when a response was read to its end (whatever its
  // status), E_ABORT after Abort or an expired inactivity time-out, else an INET_E_ code.
  virtual void OnStop(com::HRESULT result) {}

 protected:
  ~RequestEvents() = default;
};

}  // namespace net
