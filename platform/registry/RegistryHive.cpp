/*
 * Keeps a registry hive as a text file under the user's configuration directory. The file holds a
 * header line, then "[key path]" lines, each followed by its values as name=type:data lines. Read
 * gives an unlocked copy. Change takes an exclusive flock on a ".lock" file beside the hive and
 * keeps it until the object goes, so edits and Commit made through it run under that lock. A file
 * that does not parse is renamed aside with a time stamp, and what could be read is written back
 * under the lock. Key paths are normalised and folded to ASCII lower case for look-up, while each
 * key and value keeps the spelling it was created with.
 */
#include "platform/registry/RegistryHive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/com/Unicode.h"
#include "platform/file/FileReplacement.h"

namespace registry {
namespace {

namespace fs = std::filesystem;

// The first line must be exactly this; Load treats any other first line as a file that is not a
// hive at all.
constexpr std::string_view kHeader = "sendora-registry 1";

// The file each hive lives in: classes.reg, user.reg, or machine.reg for any other hive.
std::u16string_view HiveName(Hive hive) {
  switch (hive) {
    case Hive::ClassesRoot:
      return u"classes";
    case Hive::CurrentUser:
      return u"user";
    default:
      return u"machine";
  }
}

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Escapes only backslash, quote, LF and CR; every other byte, UTF-8 included, goes as it is, which
// is just what Unquote takes back: a"b is written "a\"b".
std::string Quote(std::u16string_view text) {
  std::string out = "\"";
  for (const char c : com::Utf16ToUtf8(text)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out + "\"";
}

// Reads a quoted text starting at `at`; advances past it. False when malformed.
bool Unquote(const std::string& line, std::size_t& at, std::u16string& text) {
  // On false, `text` is left alone but `at` may already have moved; an escape other than the four
  // Quote writes, or a missing closing quote, is malformed.
  if (at >= line.size() || line[at] != '"') return false;
  std::string out;
  for (++at; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') {
      ++at;
      text = com::Utf8ToUtf16(out);
      return true;
    }
    if (c == '\\') {
      if (++at >= line.size()) return false;
      c = line[at];
      if (c == 'n') {
        c = '\n';
      } else if (c == 'r') {
        c = '\r';
      } else if (c != '\\' && c != '"') {
        return false;
      }
    }
    out.push_back(c);
  }
  return false;
}

std::string Encode(const RegistryValue& value) {
  // Three forms: "sz:" with quoted text, "dword:" with eight lower-case hex digits, and "hex:"
  // with two digits per byte. So 255 gives dword:000000ff, and bytes {1, 171} give hex:01ab.
  if (const auto* text = std::get_if<std::u16string>(&value)) return "sz:" + Quote(*text);
  if (const auto* number = std::get_if<std::uint32_t>(&value)) {
    char buffer[16];
    // "dword:" and eight digits are 14 characters plus the NUL, within 16.
    std::snprintf(buffer, sizeof buffer, "dword:%08x", *number);
    return buffer;
  }
  std::string out = "hex:";
  char buffer[4];
  for (const std::uint8_t byte : std::get<std::vector<std::uint8_t>>(value)) {
    std::snprintf(buffer, sizeof buffer, "%02x", byte);
    out += buffer;
  }
  return out;
}

bool Decode(const std::string& line, std::size_t at, RegistryValue& value) {
  const std::string_view rest = std::string_view(line).substr(at);
  if (rest.starts_with("sz:")) {
    std::u16string text;
    std::size_t position = at + 3;
    // The closing quote must end the line; anything after it is damage.
    if (!Unquote(line, position, text) || position != line.size()) return false;
    value = std::move(text);
    return true;
  }
  if (rest.starts_with("dword:")) {
    const std::string digits(rest.substr(6));
    // Only the exact form Encode writes is taken back: upper-case or fewer digits are damage, so
    // each value reads back as it was written.
    if (digits.size() != 8 || digits.find_first_not_of("0123456789abcdef") != std::string::npos) {
      return false;
    }
    value = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    return true;
  }
  if (rest.starts_with("hex:")) {
    const std::string digits(rest.substr(4));
    // "hex:" with no digits is an empty byte list, not damage.
    if (digits.size() % 2 != 0 ||
        digits.find_first_not_of("0123456789abcdef") != std::string::npos) {
      return false;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    value = std::move(bytes);
    return true;
  }
  return false;
}

}  // namespace

fs::path RegistryHive::FileOf(Hive hive) {
  fs::path base;
  // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise HOME=/home/u gives
  // /home/u/.config/sendora/registry/user.reg for the user hive.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".config";
  } else {
    throw std::runtime_error("registry: neither XDG_CONFIG_HOME nor HOME is set");
  }
  return base / "sendora" / "registry" / (com::Utf16ToUtf8(HiveName(hive)) + ".reg");
}

// lockFd is -1 for an unlocked hive; the destructor closes it only when it is 0 or more.
RegistryHive::RegistryHive(Hive hive, int lockFd) : hive_(hive), lock_fd_(lockFd) {}

// The moved-from hive gets -1, so only one of the two closes the lock and releases it.
RegistryHive::RegistryHive(RegistryHive&& other) noexcept
    : hive_(other.hive_),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      keys_(std::move(other.keys_)) {}

RegistryHive::~RegistryHive() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

// The first Load is unlocked. Only when it finds damage does Change take the lock, load again and
// set the file aside. Another process may have repaired the file by then, and then Change finds
// nothing to set aside.
RegistryHive RegistryHive::Read(Hive hive) {
  RegistryHive result(hive, -1);
  if (!result.Load()) return result;
  // A damaged file is set aside under the lock that writers take; Change does that.
  RegistryHive changed = Change(hive);
  ::close(std::exchange(changed.lock_fd_, -1));
  return changed;
}

RegistryHive RegistryHive::Change(Hive hive) {
  const fs::path file = FileOf(hive);
  fs::create_directories(file.parent_path());
  const fs::path lock = fs::path(file).concat(".lock");
  // O_CLOEXEC keeps the lock descriptor, and with it the lock, out of any process started while it
  // is held.
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) ThrowErrno("registry: cannot open " + lock.string());
  // flock waits for any other holder. A signal interrupts it with EINTR and the wait resumes; any
  // other error closes the descriptor before throwing.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      ThrowErrno("registry: cannot lock " + lock.string());
    }
  }
  RegistryHive result(hive, fd);
  if (const std::optional<Damage> damage = result.Load()) result.SetAside(*damage);
  return result;
}

// Nothing when every line was read. Otherwise it returns the first bad line and how many lines
// were bad, while still keeping every good line, so that SetAside can write them back. A wrong
// header line is the one case that keeps nothing.
std::optional<RegistryHive::Damage> RegistryHive::Load() {
  const fs::path file = FileOf(hive_);
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;  // an absent hive is empty
  std::string line;
  std::size_t number = 0;
  std::optional<Damage> damage;
  // The first bad line fixes firstLine; each bad line adds one to lines.
  const auto damaged = [&] {
    if (!damage) damage = Damage{number, 0};
    ++damage->lines;
  };
  // Null after a key line that cannot be read: its values have no key to go to.
  Key* current = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (number == 1) {
      if (line == kHeader) continue;
      // Not a hive at all: nothing in it can be trusted to mean what it seems to.
      keys_.clear();
      return Damage{1, 1};
    }
    if (line.empty()) continue;
    if (line.front() == '[') {
      current = nullptr;
      std::u16string path;
      try {
        // "[]" is too short. A name that normalises to nothing, such as "[\]", counts as damage. A
        // line ending in CR lacks the closing ']', and a CR inside a name makes Normalize throw.
        if (line.back() == ']' && line.size() >= 3) {
          path = Normalize(com::Utf8ToUtf16(line.substr(1, line.size() - 2)));
          // A name the hive never writes (empty, with a carriage return) is damage too.
          if (!path.empty()) CreateKey(path);
        }
      } catch (const std::invalid_argument&) {
        path.clear();
      }
      if (path.empty()) {
        damaged();
        continue;
      }
      // CreateKey has already made this key and its parents, so this finds the existing entry; the
      // values that follow belong to it until the next bracket line.
      current = &keys_[Fold(path)];
      continue;
    }
    std::u16string name;
    std::size_t at = 0;
    RegistryValue value;
    // '@' is the unnamed default value, as Commit writes it. Otherwise the name is quoted, and
    // `at` stops just after it, where '=' must follow.
    const bool named = line.front() == '@' ? (at = 1, true) : Unquote(line, at, name);
    if (!current || !named || at >= line.size() || line[at] != '=' ||
        !Decode(line, at + 1, value)) {
      damaged();
      continue;
    }
    // A later line for the same name, in any case, replaces the earlier one and its spelling.
    current->values[Fold(name)] = {name, std::move(value)};
  }
  // A file with no lines at all is damage like a wrong header, so it is set aside and replaced by
  // one holding just the header.
  if (number == 0) return Damage{1, 1};
  return damage;
}

void RegistryHive::SetAside(const Damage& damage) {
  const fs::path file = FileOf(hive_);
  // Beside the file, by the time it was found; an earlier one of the same second is kept.
  char stamp[32];
  // The time stamp is in UTC, as YYYYMMDD-HHMMSS; a second file set aside in the same second gets
  // "-2", a third "-3", and so on.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  fs::path aside = fs::path(file).concat(std::string(".damaged-") + stamp);
  for (int n = 2; fs::exists(aside); ++n) {
    aside = fs::path(file).concat(std::string(".damaged-") + stamp + "-" + std::to_string(n));
  }
  std::error_code renameError;
  // The error_code form does not throw. When the rename fails there is no Commit, so the damaged
  // file stays in place, while this object still holds the values that could be read.
  fs::rename(file, aside, renameError);
  std::size_t values = 0;
  for (const auto& [folded, key] : keys_) values += key.values.size();
  std::error_code commitError;
  // Commit runs only after the rename succeeded, so the damaged file is never overwritten before
  // it has been kept.
  if (!renameError) {
    try {
      Commit();
    } catch (const std::system_error& error) {
      commitError = error.code();
    }
  }

  // Once for each hive in a process: the file stays damaged when it could not be moved.
  static std::atomic<bool> told[3] = {};
  // exchange returns the earlier value, so only the first caller for this hive prints, even across
  // threads.
  if (told[static_cast<int>(hive_)].exchange(true)) return;
  std::string lines = "line " + std::to_string(damage.firstLine);
  if (damage.lines > 1) lines += " and " + std::to_string(damage.lines - 1) + " more";
  if (renameError) {
    std::fprintf(stderr,
                 "sendora: the registry file %s cannot be read (%s) and cannot be set aside: "
                 "%s; nothing will be saved in it until it is repaired or removed\n",
                 file.c_str(), lines.c_str(), renameError.message().c_str());
  } else {
    std::fprintf(stderr,
                 "sendora: the registry file %s could not be read (%s); it is kept as %s, and "
                 "a new file holds the %zu values that could be read%s%s\n",
                 file.c_str(), lines.c_str(), aside.c_str(), values,
                 commitError ? ", but cannot be written: " : "",
                 commitError ? commitError.message().c_str() : "");
  }
}

// Writes the whole in-memory hive and replaces the file as one piece through ReplaceFileContent; a
// nonzero result is taken as an errno value and thrown as a system_error.
void RegistryHive::Commit() {
  const fs::path file = FileOf(hive_);
  fs::create_directories(file.parent_path());
  std::ostringstream out;
  out << kHeader << '\n';
  for (const auto& [folded, key] : keys_) {
    out << '[' << com::Utf16ToUtf8(key.name) << "]\n";
    for (const auto& [foldedName, entry] : key.values) {
      // An empty name is written as @, which Load reads back as the empty name.
      out << (entry.first.empty() ? std::string("@") : Quote(entry.first)) << '='
          << Encode(entry.second) << '\n';
    }
  }
  const std::string text = out.str();
  // The hive may hold what one user set up: private, like the files it replaces.
  constexpr mode_t kHiveFileMode = 0600;
  if (const int error =
          file::ReplaceFileContent(file.string(), text.data(), text.size(), kHiveFileMode)) {
    errno = error;
    ThrowErrno("registry: cannot replace " + file.string());
  }
}

// Drops leading, doubled and trailing backslashes, so "\A\\b\" becomes "A\b". CR and LF throw,
// because a key must fit on its one bracket line.
std::u16string RegistryHive::Normalize(std::u16string_view path) {
  std::u16string out;
  for (const char16_t c : path) {
    if (c == u'\n' || c == u'\r') throw std::invalid_argument("registry: line break in key name");
    if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == u'\\') out.pop_back();
  return out;
}

// Only ASCII A to Z are folded, so "Ä" and "ä" name two different keys.
std::u16string RegistryHive::Fold(std::u16string_view path) {
  std::u16string out(path);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

bool RegistryHive::KeyExists(std::u16string_view key) const {
  return keys_.contains(Fold(Normalize(key)));
}

// Makes every ancestor as well: "a\b\c" creates "a", "a\b" and "a\b\c". A key that already exists
// keeps its first spelling.
void RegistryHive::CreateKey(std::u16string_view key) {
  const std::u16string path = Normalize(key);
  if (path.empty()) throw std::invalid_argument("registry: empty key name");
  // On the last pass find gives npos, and substr(0, npos) is the whole path, after which the loop
  // stops.
  for (std::size_t end = path.find(u'\\');; end = path.find(u'\\', end + 1)) {
    const std::u16string prefix = path.substr(0, end);
    auto [it, inserted] = keys_.try_emplace(Fold(prefix));
    if (inserted) it->second.name = prefix;
    if (end == std::u16string::npos) break;
  }
}

// Removes the key and each key below it; the prefix check includes a backslash, so deleting "a"
// leaves "ab" alone. False when the key is absent.
bool RegistryHive::DeleteTree(std::u16string_view key) {
  const std::u16string folded = Fold(Normalize(key));
  if (!keys_.contains(folded)) return false;
  const std::u16string below = folded + u'\\';
  for (auto it = keys_.begin(); it != keys_.end();) {
    if (it->first == folded || it->first.starts_with(below)) {
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}

void RegistryHive::SetValue(std::u16string_view key, std::u16string_view name,
                            RegistryValue value) {
  CreateKey(key);
  // The name is folded for the look-up but stored as given, so setting "Foo" over "foo" replaces
  // both the value and its spelling.
  keys_[Fold(Normalize(key))].values[Fold(name)] = {std::u16string(name), std::move(value)};
}

std::optional<RegistryValue> RegistryHive::GetValue(std::u16string_view key,
                                                    std::u16string_view name) const {
  const auto found = keys_.find(Fold(Normalize(key)));
  if (found == keys_.end()) return std::nullopt;
  const auto value = found->second.values.find(Fold(name));
  if (value == found->second.values.end()) return std::nullopt;
  return value->second.second;
}

std::optional<std::u16string> RegistryHive::GetText(std::u16string_view key,
                                                    std::u16string_view name) const {
  const std::optional<RegistryValue> value = GetValue(key, name);
  if (!value) return std::nullopt;
  // Only text counts; a dword or bytes under that name give nothing, the same as a missing value.
  const auto* text = std::get_if<std::u16string>(&*value);
  return text ? std::optional<std::u16string>(*text) : std::nullopt;
}

std::vector<std::u16string> RegistryHive::SubKeys(std::u16string_view key) const {
  const std::u16string folded = Fold(Normalize(key));
  // An empty key lists the top-level keys: with an empty prefix, every path without a backslash
  // matches.
  const std::u16string below = folded.empty() ? folded : folded + u'\\';
  std::vector<std::u16string> names;
  for (const auto& [path, entry] : keys_) {
    if (!path.starts_with(below) || path.size() == below.size()) continue;
    // Only direct children count; deeper keys are skipped. Names come back as they were spelled
    // when created.
    if (path.find(u'\\', below.size()) != std::u16string::npos) continue;
    names.push_back(entry.name.substr(below.size()));
  }
  return names;
}

std::vector<std::u16string> RegistryHive::ValueNames(std::u16string_view key) const {
  std::vector<std::u16string> names;
  const auto found = keys_.find(Fold(Normalize(key)));
  if (found == keys_.end()) return names;
  // Names come back as they were spelled, with "" standing for the default value.
  for (const auto& [folded, entry] : found->second.values) names.push_back(entry.first);
  return names;
}

}  // namespace registry
