#include <fcntl.h>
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
#include "platform/com/Unicode.h"
#include "platform/text/JsonText.h"
#include "platform/text/TerminalText.h"
#include "upload/ItemHolder.h"
#include "upload/ProgressFormat.h"

namespace sendora_cli {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) {
  g_interrupted = true;
}

// Ctrl-C, a terminate request and a closed terminal all stop the upload the same way, so
// that the request body (a copy of the files) never outlives the command.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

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
  struct sigaction previous_[std::size(kStopSignals)]{};
};

int UploadUsage() {
  std::fprintf(stderr,
               "usage: sendora upload [--set NAME=VALUE]... [--field NAME=VALUE]... "
               "[--cookie TEXT] [--page-url URL] [--json] PATH...\n");
  return 2;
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
      fs::recursive_directory_iterator walk(path, fs::directory_options::none, error);
      for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (walk->is_regular_file(error)) found.push_back(walk->path());
      }
      if (error) {
        std::fprintf(stderr, "sendora upload: cannot read folder '%s': %s\n", argument.c_str(),
                     error.message().c_str());
        return false;
      }
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else {
      files.push_back(path);
    }
  }
  for (const auto& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "sendora upload: cannot read '%s': %s\n", file.c_str(),
                   std::generic_category().message(errno).c_str());
      return false;
    }
    ::close(fd);
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
      std::fprintf(stderr, "sendora upload: '%s' is not a file\n", file.c_str());
      return false;
    }
  }
  return true;
}

// The progress bar of a terminal: one line, rewritten in place.
class ProgressBar {
 public:
  explicit ProgressBar(HeadlessHost& host) : host_(host) {}

  void Show(const ProgressArgs& args) {
    if (args.status == u"PREPARE" || args.status == u"UPLOAD" || args.status == u"WAITING") {
      constexpr int kWidth = 30;
      const int filled = std::clamp(args.progressValue, 0, 100) * kWidth / 100;
      std::string line =
          "\r[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] ";
      char percent[8];
      std::snprintf(percent, sizeof percent, "%3d%% ", args.progressValue);
      line += percent;
      line += com::Utf16ToUtf8(Detail(args));
      if (line.size() > 118) line.resize(118);
      line.resize(std::max(line.size(), last_length_), ' ');
      last_length_ = line.size();
      std::fputs(line.c_str(), stderr);
      std::fflush(stderr);
    }
  }

  void Clear() {
    if (last_length_ == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(last_length_, ' ').c_str());
    last_length_ = 0;
  }

 private:
  std::u16string Detail(const ProgressArgs& args) {
    if (args.status == u"WAITING") return args.statusText;
    if (args.status == u"PREPARE") {
      return u"preparing " + com::Utf8ToUtf16(std::to_string(args.valueMax)) + u"/" +
             com::Utf8ToUtf16(std::to_string(args.value));
    }
    const upload::SizeUnits units{host_.GetTextProperty(u"KilobytesText"),
                                  host_.GetTextProperty(u"MegabytesText")};
    return upload::FormatSize(static_cast<std::uint64_t>(args.valueMax), units) + u" / " +
           upload::FormatSize(static_cast<std::uint64_t>(args.value), units) + u"  " +
           host_.Uploads().GetTimeEstimateText();
  }

  HeadlessHost& host_;
  std::size_t last_length_ = 0;
};

}  // namespace

int RunUpload(std::span<const std::string_view> args) {
  com::PropertyBag parameters;
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<std::string> paths;
  std::string cookie;
  std::string page_url;
  bool json = false;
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
      fields.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    } else if (arg == "--cookie" && has_value) {
      cookie = args[++i];
    } else if (arg == "--page-url" && has_value) {
      page_url = args[++i];
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--") {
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

  const bool terminal = !json && ::isatty(STDERR_FILENO);
  ProgressBar bar(host);
  std::u16string last_status;
  std::int64_t last_value = 0;
  std::u16string last_text;
  host.onBeforeUpload = [json] {
    if (json) std::printf("{\"event\":\"BeforeUpload\"}\n");
    return -1;
  };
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
    } else if (terminal) {
      bar.Show(event);
    }
  };
  // What a person would see in a message box: a line of its own, or an event in JSON.
  host.onMessage = [&](std::u16string_view text) {
    if (json) {
      std::printf("{\"event\":\"Message\",\"text\":%s}\n", JsonString(text).c_str());
      std::fflush(stdout);
      return;
    }
    if (terminal) bar.Clear();
    std::fprintf(stderr, "sendora upload: %s\n",
                 text::TerminalSafe(com::Utf16ToUtf8(text)).c_str());
  };
  host.onNavigate = [json](std::u16string_view address) {
    if (!json) {
      std::printf("redirect: %s\n", text::TerminalSafe(com::Utf16ToUtf8(address)).c_str());
    }
  };

  // The files join the upload list one by one, as a visitor adding them would, so every
  // limit applies and each refused file reports itself; the rest go on.
  host.PutProperty(u"PaneLayout", com::Variant(u"OnePane"));
  host.Control().FinishInitialization();
  for (const auto& file : files) host.Control().UploadList().AddFiles({&file, 1});
  const std::size_t accepted = host.Control().UploadList().Items().size();

  {
    const StopSignals stop_signals;
    const dispatch::TimerId watch = dispatcher.StartTimer(std::chrono::milliseconds(20), [&] {
      if (g_interrupted.exchange(false)) host.Uploads().Stop();
    });
    host.SendListAndWait();
    dispatcher.StopTimer(watch);
  }
  if (terminal) bar.Clear();

  const std::string text = com::Utf16ToUtf8(last_text);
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
  if (!json) std::printf("upload failed (error value %lld)\n", static_cast<long long>(last_value));
  return 1;
}

}  // namespace sendora_cli
