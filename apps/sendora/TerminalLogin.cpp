/*
 * Turns a NAME[:PASSWORD] argument into credentials. A missing password is asked for on the
 * controlling terminal with its echo turned off.
 */
#include "apps/sendora/TerminalLogin.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace sendora_cli {

namespace {

// Reads a line from the terminal with its echo off; nothing when there is no terminal.
std::optional<std::string> AskHidden(const std::string& question) {
  // Opening /dev/tty rather than using standard input lets the prompt work when input and output
  // are redirected. O_NOCTTY keeps it from becoming the controlling terminal.
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (tty < 0) return std::nullopt;
  termios saved{};
  const bool can_hide = ::tcgetattr(tty, &saved) == 0;
  if (can_hide) {
    termios hidden = saved;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // With echo off, ECHONL still echoes the closing newline, so the cursor leaves the prompt's
    // line.
    hidden.c_lflag |= ECHONL;
    ::tcsetattr(tty, TCSAFLUSH, &hidden);
  }
  (void)!::write(tty, question.data(), question.size());
  std::string line;
  char c = 0;
  bool ended = false;
  while (::read(tty, &c, 1) == 1) {
    if (c == '\n' || c == '\r') {
      ended = true;
      break;
    }
    line += c;
  }
  if (can_hide) ::tcsetattr(tty, TCSAFLUSH, &saved);
  ::close(tty);
  // End of input with nothing typed gives nothing, but Enter alone gives an empty password.
  if (!ended && line.empty()) return std::nullopt;
  return line;
}

}  // namespace

std::optional<net::Credentials> ReadLoginArgument(std::string_view argument, const char* what) {
  const std::size_t colon = argument.find(':');
  net::Credentials login;
  login.userName = std::string(argument.substr(0, colon));
  if (colon != std::string_view::npos) {
    login.password = std::string(argument.substr(colon + 1));
    // The argument lies in the process's own argv, which the process list reads.
    char* secret = const_cast<char*>(argument.data()) + colon + 1;
    std::memset(secret, '*', argument.size() - colon - 1);
    return login;
  }
  std::optional<std::string> password =
      AskHidden(std::string("Enter ") + what + " password for user '" + login.userName + "': ");
  if (!password) return std::nullopt;
  login.password = *password;
  ::explicit_bzero(password->data(), password->size());
  return login;
}

}  // namespace sendora_cli
