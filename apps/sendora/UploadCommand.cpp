/*
 * Implements `sendora upload`. It parses options, checks every file up front, then drives a
 * headless host of the control through one send. Progress, messages and login requests go to
 * standard error as a progress line and text, or to standard output as JSON events with --json.
 * Stop signals are caught only while sending and turn into a Stop call from a dispatcher timer.
 * The exit code is 0 on completion, 3 on cancel, 1 on other failure and 2 for bad arguments or
 * files.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "apps/sendora/Commands.h"
#include "apps/sendora/HeadlessHost.h"
#include "apps/sendora/PageParameters.h"
#include "apps/sendora/ProgressLine.h"
#include "apps/sendora/TerminalLogin.h"
#include "platform/com/Unicode.h"
#include "platform/text/JsonText.h"
#include "platform/text/TerminalText.h"
#include "selection/PaneItem.h"
#include "selection/UploadList.h"
#include "upload/ItemHolder.h"
#include "upload/ProgressFormat.h"

namespace sendora_cli {
namespace {

namespace fs = std::filesystem;

// Set by the signal handler and polled by the timer in RunUpload, so the handler itself touches
// nothing but this atomic.
std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) {
  g_interrupted = true;
}

// Ctrl-C, a terminate request and a closed terminal all stop the upload the same way, so
// that the request body (a copy of the files) never outlives the command.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Installs OnInterrupt for each stop signal while it lives and restores the earlier handlers when
// destroyed. It also clears the flag first, so a signal from before the send cannot stop it.
class StopSignals {
 public:
  StopSignals() {
    g_interrupted = false;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      ::sigaction(kStopSignals[i], &action, &previous_[i]);
    }
  }
  ~StopSignals() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      ::sigaction(kStopSignals[i], &previous_[i], nullptr);
    }
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  // previous_[i] holds the earlier action of kStopSignals[i].
  struct sigaction previous_[std::size(kStopSignals)]{};
};

int UploadUsage() {
  std::fprintf(stderr,
               "usage: sendora upload [--set NAME=VALUE]... [--field NAME=VALUE]... "
               "[--cookie TEXT] [--page-url URL] [--user NAME[:PASSWORD]] "
               "[--proxy-user NAME[:PASSWORD]] [--json] [--quiet] PATH...\n");
  return 2;
}

// What a path that is not a regular file is, for the message that refuses it.
const char* KindOf(const struct stat& info) {
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  if (S_ISCHR(info.st_mode)) return "a character device";
  if (S_ISBLK(info.st_mode)) return "a block device";
  return "not a regular file";
}

std::string JsonString(std::u16string_view text) {
  return text::JsonString(com::Utf16ToUtf8(text));
}

// The files of the command line in order; a folder adds its files, recursively and sorted.
// Returns false after reporting a path that cannot be read.
bool CollectFiles(const std::vector<std::string>& paths, std::vector<fs::path>& files) {
  for (const auto& argument : paths) {
    const fs::path path(argument);
    std::error_code error;
    if (fs::is_directory(path, error)) {
      std::vector<fs::path> found;
      // These are the error_code overloads, so a folder that cannot be read ends the walk with a
      // message instead of an exception.
      fs::recursive_directory_iterator walk(path, fs::directory_options::none, error);
      for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        // Only regular files are kept, and the default options do not descend into symlinked
        // folders.
        if (walk->is_regular_file(error)) found.push_back(walk->path());
      }
      if (error) {
        std::fprintf(stderr, "sendora upload: cannot read folder '%s': %s\n", argument.c_str(),
                     error.message().c_str());
        return false;
      }
      // Sorted by path so that a folder's files always go in the same order.
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else {
      files.push_back(path);
    }
  }
  // This second pass checks every file, whether named directly or found in a folder, before
  // anything is sent.
  for (const auto& file : files) {
    // Looked at before it is opened: opening a FIFO would wait for a writer for ever.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
      std::fprintf(stderr, "sendora upload: cannot read '%s': %s\n", file.c_str(),
                   std::generic_category().message(errno).c_str());
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      std::fprintf(stderr, "sendora upload: '%s' is %s, not a file that can be sent\n",
                   file.c_str(), KindOf(info));
      return false;
    }
    // The file is opened only to prove it can be read and closed at once. O_NONBLOCK keeps the
    // open itself from waiting.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      std::fprintf(stderr, "sendora upload: cannot read '%s': %s\n", file.c_str(),
                   std::generic_category().message(errno).c_str());
      return false;
    }
    ::close(fd);
  }
  return true;
}

}  // namespace

int RunUpload(std::span<const std::string_view> args) {
  com::PropertyBag parameters;
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<std::string> paths;
  std::string cookie;
  std::string page_url;
  std::optional<net::Credentials> login;
  std::optional<net::Credentials> proxy_login;
  bool json = false;
  bool quiet = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--set" && has_value) {
      std::string error;
      if (!AddPageParameter(args[++i], parameters, error)) {
        std::fprintf(stderr, "sendora upload: %s\n", error.c_str());
        return 2;
      }
    } else if (arg == "--field" && has_value) {
      const std::string_view pair = args[++i];
      const std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) {
        std::fprintf(stderr, "sendora upload: expected NAME=VALUE, got '%.*s'\n",
                     static_cast<int>(pair.size()), pair.data());
        return 2;
      }
      // Splits at the first '=', so "a=b=c" gives the name "a" and the value "b=c".
      fields.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    } else if (arg == "--cookie" && has_value) {
      cookie = args[++i];
    } else if (arg == "--page-url" && has_value) {
      page_url = args[++i];
    } else if ((arg == "--user" || arg == "--proxy-user") && has_value) {
      const bool proxy = arg == "--proxy-user";
      std::optional<net::Credentials> given =
          ReadLoginArgument(args[++i], proxy ? "proxy" : "host");
      if (!given) {
        std::fprintf(stderr, "sendora upload: %s without a password needs a terminal to ask on\n",
                     proxy ? "--proxy-user" : "--user");
        return 2;
      }
      (proxy ? proxy_login : login) = std::move(given);
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--") {
      // Everything after "--" is a path, even text that starts with "--".
      paths.insert(paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (arg.starts_with("--")) {
      return UploadUsage();
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.empty()) return UploadUsage();

  std::vector<fs::path> files;
  if (!CollectFiles(paths, files)) return 2;
  if (files.empty()) {
    std::fprintf(stderr, "sendora upload: no files to send\n");
    return 2;
  }

  dispatch::HeadlessDispatcher dispatcher;
  // Makes this dispatcher current for the rest of the command, and the host and its timers run on
  // it.
  dispatch::ScopedCurrent current(dispatcher);
  HeadlessHost host(dispatcher);
  host.LoadParameters(parameters);
  host.SetCookie(com::Utf8ToUtf16(cookie));
  host.SetPageAddress(com::Utf8ToUtf16(page_url));

  for (const auto& [name, value] : fields) {
    if (com::Failed(
            host.Uploads().AddField(com::Bstr::FromUtf8(name), com::Bstr::FromUtf8(value)))) {
      std::fprintf(stderr,
                   "sendora upload: the field '%s' is refused (name up to 260, value up to "
                   "150000 characters)\n",
                   name.c_str());
      return 2;
    }
  }

  // The progress line is drawn only on a terminal and never alongside JSON output.
  const bool terminal = !json && ::isatty(STDERR_FILENO);
  const bool show_progress = terminal && !quiet;
  std::unique_ptr<ProgressLine> bar;
  std::u16string last_status;
  std::int64_t last_value = 0;
  std::u16string last_text;
  host.onBeforeUpload = [json] {
    if (json) std::printf("{\"event\":\"BeforeUpload\"}\n");
    // Answers -1, the same value the window session gives to let the upload go on.
    return -1;
  };
  // Keeps the latest status, value and text, and the outcome after SendListAndWait is judged from
  // these alone.
  host.onProgress = [&](const ProgressArgs& event) {
    last_status = event.status;
    last_value = event.value;
    last_text = event.statusText;
    if (json) {
      std::printf(
          "{\"event\":\"Progress\",\"status\":%s,\"progressValue\":%d,\"valueMax\":%lld,"
          "\"value\":%lld,\"statusText\":%s}\n",
          JsonString(event.status).c_str(), event.progressValue,
          static_cast<long long>(event.valueMax), static_cast<long long>(event.value),
          JsonString(event.statusText).c_str());
      std::fflush(stdout);
    } else if (bar) {
      bar->Show(event);
    }
  };
  // What a person would see in a message box: a line of its own, or an event in JSON.
  host.onMessage = [&](std::u16string_view text) {
    if (json) {
      std::printf("{\"event\":\"Message\",\"text\":%s}\n", JsonString(text).c_str());
      std::fflush(stdout);
      return;
    }
    if (bar) bar->Clear();
    std::fprintf(stderr, "sendora upload: %s\n",
                 text::TerminalSafe(com::Utf16ToUtf8(text)).c_str());
  };
  // A login is given once: asked again, the server or proxy refused it.
  host.onLogin = [&](const upload::LoginPrompt& prompt) -> std::optional<net::Credentials> {
    const std::optional<net::Credentials>& given = prompt.proxy ? proxy_login : login;
    const char* option = prompt.proxy ? "--proxy-user" : "--user";
    if (bar) bar->Clear();
    if (!given) {
      std::fprintf(
          stderr, "sendora upload: %s asks for a login; give it with %s NAME\n",
          prompt.proxy ? "the proxy" : text::TerminalSafe(com::Utf16ToUtf8(prompt.site)).c_str(),
          option);
      return std::nullopt;
    }
    if (prompt.refused) {
      std::fprintf(
          stderr, "sendora upload: %s refused the login of %s\n",
          prompt.proxy ? "the proxy" : text::TerminalSafe(com::Utf16ToUtf8(prompt.site)).c_str(),
          option);
      return std::nullopt;
    }
    // Handing back the same credentials on a refused attempt would not help, so they go out only
    // once.
    return given;
  };
  // In JSON mode a redirect prints nothing.
  host.onNavigate = [json](std::u16string_view address) {
    if (!json) {
      std::printf("redirect: %s\n", text::TerminalSafe(com::Utf16ToUtf8(address)).c_str());
    }
  };

  // The files join the upload list one by one, as a visitor adding them would, so every
  // limit applies and each refused file reports itself; the rest go on.
  host.PutProperty(u"PaneLayout", com::Variant(u"OnePane"));
  host.Control().FinishInitialization();
  selection::UploadList& list = host.Control().UploadList();
  for (const auto& file : files) {
    // AddFiles returns how many it took, and a count above zero means this file joined the list.
    if (list.AddFiles({&file, 1}) > 0) continue;
    // A refusal by a limit has said why; the masks refuse without a word.
    selection::PaneItem item(file);
    // Testing the filters again tells a silent mask refusal from a limit refusal that has already
    // reported itself.
    if (!list.PassesFilters(item)) {
      if (bar) bar->Clear();
      std::fprintf(stderr,
                   "sendora upload: '%s' is not sent: FileMask, DeniedFileMask or "
                   "SignatureFilter leaves it out\n",
                   text::TerminalSafe(file.string()).c_str());
    }
  }
  const std::size_t accepted = list.Items().size();
  // The bar is built after the list so that it names only the accepted files.
  if (show_progress) {
    std::vector<std::u16string> names;
    for (const upload::ItemHolder* item : list.Items()) names.push_back(item->GetFileName());
    bar = std::make_unique<ProgressLine>(std::move(names));
  }

  {
    // This scope keeps the handlers installed only while sending. The timer is stopped before the
    // destructor restores the previous handlers.
    const StopSignals stop_signals;
    // Every 20 ms the timer checks the flag. exchange clears it, so each signal leads to one Stop
    // call.
    const dispatch::TimerId watch = dispatcher.StartTimer(std::chrono::milliseconds(20), [&] {
      if (g_interrupted.exchange(false)) host.Uploads().Stop();
    });
    host.SendListAndWait();
    dispatcher.StopTimer(watch);
  }
  if (bar) bar->Clear();

  const std::string text = com::Utf16ToUtf8(last_text);
  // Only the first line of the server's answer is shown, so "OK\r\nsaved" prints "OK".
  if (last_status == u"COMPLETE") {
    if (!json) {
      // The server's words, shown with their control characters escaped.
      const std::string answer = text::TerminalSafe(text.substr(0, text.find_first_of("\r\n")));
      std::printf("uploaded %zu file%s: %s\n", accepted, accepted == 1 ? "" : "s", answer.c_str());
    }
    return 0;
  }
  if (last_status == u"CANCEL") {
    if (!json) std::printf("upload cancelled\n");
    return 3;
  }
  // Any final status other than COMPLETE or CANCEL, including no progress event at all, counts as
  // failure.
  if (!json) std::printf("upload failed (error value %lld)\n", static_cast<long long>(last_value));
  return 1;
}

}  // namespace sendora_cli
