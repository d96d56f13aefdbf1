/*
 * Drives the upload control through a ControlProbe, calling its script methods by name with
 * Variant arguments and checking the navigator's current item list and the names the folder pane
 * shows. The areas covered are navigation by special word or path, the one-step history and parent
 * moves, pane filling with masks and signature filters, the last folder stored in the current-user
 * hive and reopened at start, and file and mount watching pumped through the probe's dispatcher.
 * Each test starts from a new TemporaryHome and a new probe. A final test calls the two
 * watch-thread entry points directly with bad parameters.
 */
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/registry/RegistryHive.h"
#include "platform/shell/ShellFolder.h"
#include "selection/DeviceWatcher.h"
#include "tests/support/ControlProbe.h"
#include "tests/support/TemporaryHome.h"

namespace selection {
namespace {

namespace fs = std::filesystem;
using shell::Pidl;
using testsupport::WriteFile;

// The registry key under which the navigator stores the last visited folder. Stored reads it, and
// the start-up test writes it directly.
constexpr std::u16string_view kKey = u"Software\\Tarvix\\Sendora3";

// Records what the navigator tells the window side.
class RecordingView final : public Sendora::INavigationView {
 public:
  // Keeps only the item list of each location, which is enough to compare against Pidl::FromPath.
  void OnNavigated(const ItemPathInfo& location) override { visited.push_back(location.GetPidl()); }
  // The flag is false when a device arrives and true when it is removed, as the mount test checks.
  void OnDeviceChanged(bool removed) override { deviceChanges.push_back(removed); }

  std::vector<Pidl> visited;
  std::vector<bool> deviceChanges;
};

// While it lives, this thread reaches files as the unprivileged user "nobody" when the test
// runs as root, so the kernel's permission checks refuse what they refuse any other user.
// The file-system identity belongs to the thread alone (setfsuid), so the rest of the process
// keeps its rights. `reachable` (a folder of the test's own) is opened to others for its
// duration, so that nobody can reach what lies in it.
class UnprivilegedFileAccess {
 public:
  // The folder's current permissions are captured first, so the destructor can put back exactly
  // what was there.
  explicit UnprivilegedFileAccess(const fs::path& reachable)
      : reachable_(reachable), permissions_(fs::status(reachable).permissions()) {
    // A non-root run already gets the refusals the tests expect, so nothing is changed and the
    // destructor does nothing either.
    if (::geteuid() != 0) return;
    // Adding execute for others lets the lowered identity walk through this folder to the entries
    // below it. Without it, every path inside would be refused, not only the one under test.
    fs::permissions(reachable_, fs::perms::others_exec, fs::perm_options::add);
    // setfsgid and setfsuid return the previous ids, which are kept so the destructor can restore
    // them.
    old_group_ = ::setfsgid(kNobody);
    old_user_ = ::setfsuid(kNobody);
  }
  // Restores the identity in the reverse order it was lowered, then the folder permissions.
  ~UnprivilegedFileAccess() {
    if (::geteuid() != 0) return;
    ::setfsuid(old_user_);
    ::setfsgid(old_group_);
    fs::permissions(reachable_, permissions_);
  }
  // Copies are disabled because each copy would restore the ids and permissions again on
  // destruction.
  UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
  UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

  // Whether the thread is an ordinary user now (an invalid id only reads the current one).
  static bool Active() { return ::setfsuid(static_cast<uid_t>(-1)) != 0; }

 private:
  static constexpr uid_t kNobody = 65534;
  fs::path reachable_;
  fs::perms permissions_;
  // Previous file-system user id returned by setfsuid.
  int old_user_ = 0;
  // Previous file-system group id returned by setfsgid.
  int old_group_ = 0;
};

class FolderBrowserTest : public ::testing::Test {
 protected:
  // Every test starts with a new control, and so with a new navigator and empty panes.
  FolderBrowserTest() { probe_ = std::make_unique<testsupport::ControlProbe>(); }
  // The control is released in the destructor body, while the temporary home it may still touch
  // still exists.
  ~FolderBrowserTest() override { probe_.reset(); }

  Sendora::FolderNavigator& Navigator() { return probe_->control->Navigator(); }
  Pane& FolderPane() { return probe_->control->UploadList().GetPane(UploadList::PaneKind::Folder); }
  Pane& UploadPane() { return probe_->control->UploadList().GetPane(UploadList::PaneKind::Upload); }

  // The navigator must already have a current folder. The tests navigate before calling this.
  Pidl CurrentPidl() { return Navigator().Current()->GetPidl(); }

  // The display names of the folder pane in order.
  std::vector<std::string> Shown() {
    std::vector<std::string> names;
    for (const auto& item : FolderPane().Items())
      names.push_back(com::Utf16ToUtf8(item->GetDisplayName()));
    return names;
  }

  // Calls a method that returns a boolean; "true", "false" or the failed HRESULT.
  std::string CallBool(std::u16string_view method, std::vector<com::Variant> args = {}) {
    com::Variant result;
    const com::HRESULT hr = probe_->Call(method, std::move(args), &result);
    // A failed call is reported as text, so it shows in the comparison instead of passing as
    // "false".
    if (com::Failed(hr)) return "hr " + std::to_string(hr);
    const bool value = result.Bool();
    // Besides the boolean, the HRESULT must agree with it: S_OK for true and S_FALSE for false.
    EXPECT_EQ(hr, value ? com::S_OK : com::S_FALSE) << com::Utf16ToUtf8(method);
    return value ? "true" : "false";
  }

  fs::path MakeFolder(const fs::path& path) {
    fs::create_directories(path);
    return path;
  }

  // Pumps the window thread until `done` or five seconds.
  bool PumpUntil(const std::function<bool()>& done) {
    // The return value is false if five seconds pass before `done` holds. Callers assert on it so
    // that a watch that never fires fails instead of hanging.
    return probe_->dispatcher.RunUntil(done, std::chrono::seconds(5));
  }

  // The result is empty both when the value is missing and when it is stored as some other type,
  // such as text.
  std::optional<std::vector<std::uint8_t>> Stored(std::u16string_view name) {
    const auto value =
        registry::RegistryHive::Read(registry::Hive::CurrentUser).GetValue(kKey, name);
    // A missing value, including a missing key, gives nullopt.
    if (!value) return std::nullopt;
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*value);
    // A value of another type also gives nullopt, so a text value cannot pass as a byte list.
    return bytes ? std::optional(*bytes) : std::nullopt;
  }

  testsupport::TemporaryHome home_;
  std::unique_ptr<testsupport::ControlProbe> probe_;
};

TEST_F(FolderBrowserTest, SpecialWordsPathsAndUnknownTextsOpenTheirFolders) {
  const fs::path existing = MakeFolder(home_.Outside() / "some folder");
  struct Case {
    std::u16string text;
    std::string goResult;
    std::string canResult;
    // Each case is expected to be both a GoToFolder result and a CanGoToFolder result, followed by
    // the folder that is open afterwards.
    std::optional<Pidl> opened;  // nullopt: nothing changes
  };
  const std::vector<Case> cases = {
      {u"3", "true", "true", Pidl::FromNames({"Documents"})},
      {u"MyDocuments", "true", "true", Pidl::FromNames({"Documents"})},
      {u"mypictures", "true", "true", Pidl::FromNames({"Home", "Pictures"})},
      {u"4", "true", "true", Pidl::FromNames({"Home", "Music"})},
      {u"2", "true", "true", Pidl::FromNames({"Computer"})},
      {u"0", "true", "true", Pidl::FromNames({"Trash"})},
      {com::Utf8ToUtf16(existing.string()), "true", "true", Pidl::FromPath(existing)},
      {u"/no/such/folder", "true", "false", Pidl()},  // the desktop, though it cannot be found
      {u"6", "false", "false", std::nullopt},         // no videos folder on this system
  };
  for (const auto& c : cases) {
    // Each case starts from Computer, so `before` is known, and a case that changes nothing is
    // told apart from one that opened something.
    ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(u"MyComputer")}), "true");
    const Pidl before = CurrentPidl();
    EXPECT_EQ(CallBool(u"CanGoToFolder", {com::Variant(c.text)}), c.canResult)
        << com::Utf16ToUtf8(c.text);
    EXPECT_EQ(CallBool(u"GoToFolder", {com::Variant(c.text)}), c.goResult)
        << com::Utf16ToUtf8(c.text);
    // For "/no/such/folder", GoToFolder succeeds while CanGoToFolder says false, and the desktop
    // (an empty Pidl) is opened. For "6", nothing moves and Computer stays current.
    EXPECT_EQ(CurrentPidl(), c.opened.value_or(before)) << com::Utf16ToUtf8(c.text);
  }
  // A null text is the desktop.
  EXPECT_EQ(CallBool(u"GoToFolder", {com::Variant()}), "true");
  EXPECT_TRUE(CurrentPidl().IsDesktop());

  // With the one-pane layout, navigation is refused even for a word that worked above.
  probe_->Set(u"PaneLayout", com::Variant(u"OnePane"));
  EXPECT_EQ(CallBool(u"CanGoToFolder", {com::Variant(u"3")}), "false");
  EXPECT_EQ(CallBool(u"GoToFolder", {com::Variant(u"3")}), "false");
}

TEST_F(FolderBrowserTest, TheHistoryHoldsOneStepAndTheParentEndsAtTheDesktop) {
  const fs::path a = MakeFolder(home_.Home() / "Documents" / "A");
  const fs::path b = MakeFolder(home_.Outside() / "B");
  // Nothing has been visited yet, so there is no previous folder.
  EXPECT_EQ(CallBool(u"GoToPreviousFolder"), "false");
  // Without a current folder the parent is the desktop.
  EXPECT_EQ(CallBool(u"GoToParentFolder"), "true");
  EXPECT_TRUE(CurrentPidl().IsDesktop());
  // The desktop has no parent, so a second move up fails.
  EXPECT_EQ(CallBool(u"GoToParentFolder"), "false");

  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(com::Utf8ToUtf16(a.string()))}), "true");
  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(com::Utf8ToUtf16(b.string()))}), "true");
  // The history holds only the folder before the current one. Going back from B gives A, and going
  // back again returns to B rather than going further.
  EXPECT_EQ(CallBool(u"GoToPreviousFolder"), "true");
  EXPECT_EQ(CurrentPidl(), Pidl::FromPath(a));
  EXPECT_EQ(CallBool(u"GoToPreviousFolder"), "true");
  EXPECT_EQ(CurrentPidl(), Pidl::FromPath(b));

  // Up through the namespace: B, its parent folders, "File System", "Computer", the desktop.
  const std::size_t depth = Pidl::FromPath(b).Depth();
  for (std::size_t i = 0; i < depth; ++i) ASSERT_EQ(CallBool(u"GoToParentFolder"), "true");
  EXPECT_TRUE(CurrentPidl().IsDesktop());
  EXPECT_EQ(CallBool(u"GoToParentFolder"), "false");

  // While the control is busy, navigation is refused and nothing changes.
  probe_->control->SetBusyState(upload::BusyUploading);
  EXPECT_EQ(CallBool(u"GoToFolder", {com::Variant(u"3")}), "false");
  EXPECT_TRUE(CurrentPidl().IsDesktop());
  probe_->control->SetBusyState(upload::BusyIdle);
}

TEST_F(FolderBrowserTest, TheFolderPaneListsSubfoldersFirstThenTheFilesTheMasksAllow) {
  const fs::path folder = MakeFolder(home_.Outside() / "mixed");
  MakeFolder(folder / "b-sub");
  MakeFolder(folder / ".hidden-sub");
  // ".dot.jpg" is hidden by its leading dot. "listed.jpg" is named in the ".hidden" file and is
  // left out too. "notes.txt" fails the mask.
  for (const char* name : {"z.jpg", "A.JPG", ".dot.jpg", "listed.jpg", "notes.txt"}) {
    WriteFile(folder / name, "x");
  }
  WriteFile(folder / ".hidden", "listed.jpg\n");
  // The FIFO matches "*.jpg" but must be skipped. Opening it to read would block the fill.
  ASSERT_EQ(::mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);  // never read, never listed
  probe_->Set(u"FileMask", com::Variant(u"*.jpg"));

  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(com::Utf8ToUtf16(folder.string()))}), "true");
  // Subfolders are off by default, so only the two visible JPEG files appear.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A.JPG", "z.jpg"}));

  probe_->Set(u"ShowSubfolders", com::Variant(true));
  // Going to the same folder again fills the pane anew with the subfolder setting now on.
  // Subfolders, including the dot-named one, come before the files.
  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(com::Utf8ToUtf16(folder.string()))}), "true");
  EXPECT_EQ(Shown(), (std::vector<std::string>{".hidden-sub", "b-sub", "A.JPG", "z.jpg"}));
  EXPECT_TRUE(FolderPane().Items()[0]->IsFolder());
  EXPECT_FALSE(FolderPane().Items()[2]->IsFolder());

  // The desktop shows the desktop folder's entries, then the places.
  MakeFolder(home_.Home() / "Desktop" / "Project");
  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(u"Desktop")}), "true");
  // The entries of the home Desktop folder come first, followed by the fixed places in this order.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Project", "Home", "Documents", "Computer",
                                               "Network", "Trash"}));
}

TEST_F(FolderBrowserTest, SignatureFilterPassesOnlyWhatTheLibraryRecognises) {
  const fs::path folder = MakeFolder(home_.Outside() / "signatures");
  // A real JPEG under a ".dat" name has to be recognised by its content and not its extension.
  fs::copy_file(fs::path(SENDORA_TESTDATA_DIR) / "jpeg" / "hopper.jpg", folder / "photo.dat",
                fs::copy_options::none);
  // Text under a ".jpg" name must be refused by the signature filter.
  WriteFile(folder / "fake.jpg", "this is text");
  // Photos of phones and the web, by other names.
  for (const char* photo : {"webp:phone.dat1", "heic:phone.dat2", "avif:phone.dat3"}) {
    // ImageMagick's convert writes its built-in "rose:" image in the format named before the
    // colon, under a file name that hides the format.
    ASSERT_EQ(testsupport::Run("cd '" + folder.string() + "' && convert rose: " + photo), 0)
        << photo;
  }
  probe_->Set(u"SignatureFilter", com::Variant(u"Images"));
  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(com::Utf8ToUtf16(folder.string()))}), "true");
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"phone.dat1", "phone.dat2", "phone.dat3", "photo.dat"}));

  probe_->Set(u"SignatureFilter", com::Variant(u"All"));
  // Refresh re-reads the current folder with the filter now "All", so the text file joins the
  // list.
  ASSERT_EQ(probe_->Call(u"Refresh"), com::S_OK);
  // A refresh appends what it finds new; ordering is the view's.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"phone.dat1", "phone.dat2", "phone.dat3",
                                               "photo.dat", "fake.jpg"}));
}

// Builds one name record of the stored location: a two-byte little-endian size cb, the name in
// UTF-16LE, then a two-byte zero terminator. cb counts the size field, the characters and the
// terminator. For example, "Desktop" has 7 characters, so cb = 2 + 2 * 8 = 18, stored as 18, 0.
std::vector<std::uint8_t> Entry(std::u16string_view name) {
  std::vector<std::uint8_t> bytes;
  const std::size_t cb = 2 + 2 * (name.size() + 1);
  // Low byte of cb first, then the high byte.
  bytes.push_back(static_cast<std::uint8_t>(cb));
  bytes.push_back(static_cast<std::uint8_t>(cb >> 8));
  for (const char16_t c : name) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  // The zero terminator of the name, counted in cb.
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

TEST_F(FolderBrowserTest, EveryNavigationStoresTheFolderByNamesAndByItemList) {
  const fs::path photos = MakeFolder(home_.Home() / "Documents" / "Photos");
  // With remembering switched off, each navigation still writes both values. Only the start-up
  // folder is affected, as the next test shows.
  probe_->Set(u"RememberLastVisitedFolder", com::Variant(false));
  // Nothing is stored until the first navigation.
  EXPECT_FALSE(Stored(u"LastVisitedAsString"));
  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(u"3")}), "true");
  ASSERT_EQ(probe_->Call(u"Refresh"), com::S_OK);
  // Documents holds only the Photos folder, and subfolders are not listed by default, so the pane
  // is empty.
  ASSERT_EQ(FolderPane().Size(), 0u);
  // Into Photos the way a visitor would: Documents, then its sub-folder by path.
  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(com::Utf8ToUtf16(photos.string()))}), "true");

  // From the path: Desktop, Computer, File System, then each folder down to Photos.
  std::vector<std::uint8_t> expected = Entry(u"Desktop");
  for (auto e : {Entry(u"Computer"), Entry(u"File System")})
    expected.insert(expected.end(), e.begin(), e.end());
  // Each component of the absolute path, without the root, adds one record. For example,
  // "/home/u/Documents/Photos" adds "home", "u", "Documents" and "Photos".
  for (const auto& part : photos.relative_path()) {
    const auto e = Entry(com::Utf8ToUtf16(part.string()));
    expected.insert(expected.end(), e.begin(), e.end());
  }
  // Two zero bytes close the whole list after the last record.
  expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(Stored(u"LastVisitedAsString"), expected);
  // The second value holds the raw bytes of the folder's item list.
  EXPECT_EQ(Stored(u"LastVisitedAsPidl"), Pidl::FromPath(photos).Bytes());
  // "Photos" is six characters: cb = 2 + 2 * 7 = 16.
  const std::vector<std::uint8_t> last(expected.end() - 18, expected.end() - 2);
  EXPECT_EQ(last[0], 16);
  EXPECT_EQ(last[1], 0);

  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(u"Desktop")}), "true");
  std::vector<std::uint8_t> desktopOnly = Entry(u"Desktop");
  desktopOnly.insert(desktopOnly.end(), {0, 0});
  EXPECT_EQ(Stored(u"LastVisitedAsString"), desktopOnly);
  // The desktop's item list is only the two-byte end mark.
  EXPECT_EQ(Stored(u"LastVisitedAsPidl"), (std::vector<std::uint8_t>{0, 0}));
}

TEST_F(FolderBrowserTest, TheRememberedFolderOpensAtStartOrTheDesktopWhenItCannotBeFound) {
  const fs::path photos = MakeFolder(home_.Home() / "Documents" / "Photos");
  const auto startOn = [&]() {
    // A new probe is a fresh control, so OpenInitialFolder reads the hive as at a real start.
    probe_ = std::make_unique<testsupport::ControlProbe>();
    probe_->control->Navigator().OpenInitialFolder();
    return CurrentPidl();
  };
  // This navigation only makes the control store something first. The names written below
  // overwrite it.
  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(u"3")}), "true");
  // Documents, then Photos below it, by display names.
  auto names = Entry(u"Desktop");
  for (auto e : {Entry(u"Documents"), Entry(u"Photos")})
    names.insert(names.end(), e.begin(), e.end());
  names.insert(names.end(), {0, 0});
  {
    auto hive = registry::RegistryHive::Change(registry::Hive::CurrentUser);
    hive.SetValue(kKey, u"LastVisitedAsString", names);
    hive.Commit();
  }
  // The stored names walk Desktop, Documents and Photos through display names, which leads to the
  // Photos folder.
  EXPECT_EQ(startOn(), Pidl::FromNames({"Documents", "Photos"}));

  struct Case {
    std::string title;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"folder removed", [&] { fs::remove(photos); }},
      {"another letter case",
       [&] {
         // The folder exists again, but the stored name is "photos". Falling back to the desktop
         // shows that names are compared with their letter case.
         fs::create_directories(photos);
         auto hive = registry::RegistryHive::Change(registry::Hive::CurrentUser);
         auto lower = Entry(u"Desktop");
         for (auto e : {Entry(u"Documents"), Entry(u"photos")})
           lower.insert(lower.end(), e.begin(), e.end());
         lower.insert(lower.end(), {0, 0});
         hive.SetValue(kKey, u"LastVisitedAsString", lower);
         hive.Commit();
       }},
      {"only the end mark",
       [&] {
         auto hive = registry::RegistryHive::Change(registry::Hive::CurrentUser);
         // A list holding only the end mark names no folder, so the start falls back to the
         // desktop.
         hive.SetValue(kKey, u"LastVisitedAsString", std::vector<std::uint8_t>{0, 0});
         hive.Commit();
       }},
      {"a text value",
       [&] {
         auto hive = registry::RegistryHive::Change(registry::Hive::CurrentUser);
         // A text value where a byte list is expected is ignored.
         hive.SetValue(kKey, u"LastVisitedAsString", std::u16string(u"Documents"));
         hive.Commit();
       }},
      {"no key",
       [&] {
         auto hive = registry::RegistryHive::Change(registry::Hive::CurrentUser);
         // With the whole key gone, nothing is stored at all.
         hive.DeleteTree(kKey);
         hive.Commit();
       }},
  };
  for (const auto& c : cases) {
    c.change();
    // Each broken or missing stored value gives the desktop rather than an error.
    EXPECT_TRUE(startOn().IsDesktop()) << c.title;
  }

  // With the property off the control starts on the desktop whatever is stored.
  {
    auto hive = registry::RegistryHive::Change(registry::Hive::CurrentUser);
    hive.SetValue(kKey, u"LastVisitedAsString", names);
    hive.Commit();
  }
  probe_ = std::make_unique<testsupport::ControlProbe>();
  // The property is set before OpenInitialFolder, so the valid stored names are not used.
  probe_->Set(u"RememberLastVisitedFolder", com::Variant(false));
  Navigator().OpenInitialFolder();
  EXPECT_TRUE(CurrentPidl().IsDesktop());
}

TEST_F(FolderBrowserTest, AFolderWatchedAddsNewFilesKeepsSelectionAndFollowsItsRemoval) {
  const fs::path folder = MakeFolder(home_.Outside() / "watched");
  WriteFile(folder / "a.txt", "a");
  WriteFile(folder / "b.txt", "b");
  RecordingView view;
  // The view is removed at the end of the test, before the local goes away.
  Navigator().AddView(&view);
  probe_->Set(u"PaneLayout", com::Variant(u"TwoPanes"));
  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(com::Utf8ToUtf16(folder.string()))}), "true");
  ASSERT_EQ(FolderPane().Size(), 2u);
  // Item 0 is selected and item 1 is checked for upload, so both kinds of state can be traced
  // through the changes below.
  FolderPane().Selection().Select(0, true);
  ASSERT_TRUE(probe_->control->UploadList().SetChecked(*FolderPane().Items()[1], true, false));

  WriteFile(folder / "c.txt", "c");
  // New files arrive through the folder watch. Pumping the dispatcher lets the notification be
  // handled on this thread.
  ASSERT_TRUE(PumpUntil([&] { return FolderPane().Size() == 3; })) << FolderPane().Size();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  // Adding c.txt keeps the existing items in place, so the selection and the check survive.
  EXPECT_TRUE(FolderPane().Selection().IsSelected(0));
  EXPECT_TRUE(FolderPane().Items()[1]->IsChecked());

  fs::remove(folder / "a.txt");
  ASSERT_TRUE(PumpUntil([&] { return FolderPane().Size() == 2; }));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"b.txt", "c.txt"}));
  // After a.txt goes, b.txt moves from index 1 to 0 and keeps its check.
  EXPECT_TRUE(FolderPane().Items()[0]->IsChecked());

  const std::size_t before = view.visited.size();
  fs::remove_all(folder);
  ASSERT_TRUE(PumpUntil([&] { return view.visited.size() > before; }));
  // Removing the watched folder itself makes the navigator report a navigation to that same
  // folder, now with an empty pane.
  EXPECT_EQ(view.visited.back(), Pidl::FromPath(folder));
  EXPECT_EQ(FolderPane().Size(), 0u);
  Navigator().RemoveView(&view);
}

TEST_F(FolderBrowserTest, RefreshRemovesDeletedFilesFromBothPanes) {
  const fs::path folder = MakeFolder(home_.Outside() / "both");
  WriteFile(folder / "keep.txt", "k");
  WriteFile(folder / "gone.txt", "g");
  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(com::Utf8ToUtf16(folder.string()))}), "true");
  // Both files are added to the upload pane directly, so Refresh has to clean up a pane it did not
  // fill.
  probe_->control->UploadList().AddFiles(
      std::vector<fs::path>{folder / "gone.txt", folder / "keep.txt"});
  ASSERT_EQ(UploadPane().Size(), 2u);
  fs::remove(folder / "gone.txt");
  ASSERT_EQ(probe_->Call(u"Refresh"), com::S_OK);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"keep.txt"}));
  // The upload pane loses the deleted file as well, and only keep.txt remains.
  ASSERT_EQ(UploadPane().Size(), 1u);
  EXPECT_EQ(UploadPane().Items()[0]->GetPath(), folder / "keep.txt");
}

TEST_F(FolderBrowserTest, BadFoldersGiveWhatCanBeListedAndNeverHang) {
  const fs::path folder = MakeFolder(home_.Outside() / "bad");
  // Reading the self-link fails with a loop error, but the entry must still be listed and not
  // abort the fill.
  fs::create_symlink("loop.lnk", folder / "loop.lnk");  // a link to itself
  fs::create_directory_symlink("..", folder / "up");    // a folder cycle
  // 0xE9 on its own is not valid UTF-8.
  WriteFile(folder / std::string("caf\xE9.txt"), "latin-1 name");
  probe_->Set(u"ShowSubfolders", com::Variant(true));
  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(com::Utf8ToUtf16(folder.string()))}), "true");
  // The folder "up" comes first. The undecodable byte is shown as U+FFFD (the UTF-8 bytes EF BF
  // BD).
  EXPECT_EQ(Shown(), (std::vector<std::string>{"up", "caf\xEF\xBF\xBD.txt", "loop.lnk"}));
  // The name that is not UTF-8 keeps its bytes: the file is reachable.
  EXPECT_TRUE(fs::exists(FolderPane().Items()[1]->GetPath()));

  // Ten thousand entries are all listed.
  const fs::path many = MakeFolder(home_.Outside() / "many");
  // Ten thousand empty files check that listing is neither capped nor slow enough to fail.
  for (int i = 0; i < 10000; ++i) WriteFile(many / ("f" + std::to_string(i) + ".txt"), "");
  ASSERT_EQ(CallBool(u"GoToFolder", {com::Variant(com::Utf8ToUtf16(many.string()))}), "true");
  EXPECT_EQ(FolderPane().Size(), 10000u);

  // Entries deleted while the folder is read again: what remains is listed.
  std::atomic<bool> started{false};
  std::thread remover([&] {
    started = true;
    // Removes the even-numbered half, so the 5000 odd-numbered files always remain.
    for (int i = 0; i < 10000; i += 2) fs::remove(many / ("f" + std::to_string(i) + ".txt"));
  });
  while (!started) std::this_thread::yield();
  ASSERT_EQ(probe_->Call(u"Refresh"), com::S_OK);
  remover.join();
  // The refresh may have seen some files before they were deleted, so only a lower bound holds. At
  // least the 5000 untouched files must be there.
  EXPECT_GE(FolderPane().Size(), 5000u);
  ASSERT_EQ(probe_->Call(u"Refresh"), com::S_OK);
  // A second refresh after the thread ends sees exactly the files that remain.
  EXPECT_EQ(FolderPane().Size(), 5000u);

  // A folder that cannot be read gives an empty pane and is still the current folder.
  const fs::path locked = MakeFolder(home_.Outside() / "locked");
  WriteFile(locked / "secret.txt", "s");
  // With no permissions, only a user who bypasses permission checks could list the folder.
  fs::permissions(locked, fs::perms::none);
  {
    // Root reads every folder: it browses as nobody on this thread, where the fill runs.
    const UnprivilegedFileAccess nobody(home_.Outside());
    // The test stops here if the thread could not take the lowered identity, which shows up when
    // the suite runs as root.
    ASSERT_TRUE(nobody.Active());
    EXPECT_EQ(CallBool(u"GoToFolder", {com::Variant(com::Utf8ToUtf16(locked.string()))}), "true");
    // The refused folder still becomes current, so the later Refresh re-reads the same folder.
    EXPECT_EQ(CurrentPidl(), Pidl::FromPath(locked));
    EXPECT_EQ(FolderPane().Size(), 0u);
  }
  // Readable again, the same folder lists its file: the pane was empty because of the refusal.
  fs::permissions(locked, fs::perms::owner_all);
  ASSERT_EQ(probe_->Call(u"Refresh"), com::S_OK);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"secret.txt"}));
}

TEST_F(FolderBrowserTest, AFolderWalkTakesFilesBeforeSubfoldersDepthFirstAndEachFolderOnce) {
  const fs::path root = MakeFolder(home_.Outside() / "walk");
  WriteFile(root / "1.jpg", "");
  WriteFile(root / "2.jpg", "");
  WriteFile(root / ".hidden.jpg", "");
  MakeFolder(root / "a" / "deep");
  WriteFile(root / "a" / "3.jpg", "");
  WriteFile(root / "a" / "deep" / "4.jpg", "");
  MakeFolder(root / "b");
  WriteFile(root / "b" / "5.jpg", "");
  MakeFolder(root / ".hidden-folder");
  WriteFile(root / ".hidden-folder" / "6.jpg", "");
  fs::create_directory_symlink("..", root / "b" / "back");  // leads to root again

  std::vector<std::shared_ptr<PaneItem>> queue;
  // Without recursion, only 1.jpg and 2.jpg count. The dot-named file is skipped, and the return
  // value is the number of items queued.
  EXPECT_EQ(FolderContents::FillQueueWithFolderContent(Pidl::FromPath(root), false, queue), 2);
  queue.clear();
  // With recursion, the dot-named folder is skipped. The "back" link leads to a folder already
  // walked and is not entered again, so exactly 5 files are queued.
  EXPECT_EQ(FolderContents::FillQueueWithFolderContent(Pidl::FromPath(root), true, queue), 5);
  std::vector<std::string> names;
  for (const auto& item : queue) names.push_back(item->GetPath().lexically_relative(root).string());
  // Inside each folder, files come before subfolders, and each subfolder is walked fully before
  // the next one, so a/deep/4.jpg comes before b/5.jpg.
  EXPECT_EQ(names,
            (std::vector<std::string>{"1.jpg", "2.jpg", "a/3.jpg", "a/deep/4.jpg", "b/5.jpg"}));
}

TEST_F(FolderBrowserTest, AVolumeMountedWhileWatchingIsReportedAndListedUnderComputer) {
  const Pidl computer = Pidl::FromNames({"Computer"});
  const auto listed = [&] {
    std::vector<std::string> names;
    // Lists the children of Computer that are folders, by display name.
    for (const auto& item : shell::ShellFolder::Enumerate(computer, shell::SHCONTF_FOLDERS)) {
      names.push_back(com::Utf16ToUtf8(shell::ShellFolder::GetDisplayName(item.pidl)));
    }
    return names;
  };
  // With an empty mount table, only the file system entry appears.
  EXPECT_EQ(listed(), (std::vector<std::string>{"File System"}));

  RecordingView view;
  Navigator().AddView(&view);
  const std::string stick =
      testsupport::TemporaryHome::MountLine(40, "/media/user/STICK", "/dev/sdz1", "vfat");
  // Lines the browser leaves out: the kernel's own file systems and a bind-mounted file.
  WriteFile(home_.MountTableFile(),
            "20 1 0:20 / /proc rw - proc proc rw\n"
            "21 1 8:1 /containers/x/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n");
  // The watcher is given time to read the new table. Then any queued events are handled, and since
  // nothing relevant changed, no device report may arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  probe_->dispatcher.ProcessEvents();
  EXPECT_TRUE(view.deviceChanges.empty());

  // The proc line stays and the stick line is added, so only the stick is new.
  testsupport::WriteFile(home_.MountTableFile(), "20 1 0:20 / /proc rw - proc proc rw\n" + stick);
  ASSERT_TRUE(PumpUntil([&] { return !view.deviceChanges.empty(); }));
  // False means a device arrived, not one removed.
  EXPECT_FALSE(view.deviceChanges.back());
  EXPECT_EQ(listed(), (std::vector<std::string>{"File System", "STICK"}));
  // A mounted volume's item under Computer is named by its mount path, and GetPath gives that path
  // back.
  const Pidl stickItem = computer.Child("/media/user/STICK");
  EXPECT_EQ(shell::ShellFolder::GetPath(stickItem), fs::path("/media/user/STICK"));

  // Emptying the table unmounts the stick, which is reported as a removal.
  testsupport::WriteFile(home_.MountTableFile(), "");
  ASSERT_TRUE(PumpUntil([&] { return view.deviceChanges.size() == 2; }));
  EXPECT_TRUE(view.deviceChanges.back());
  EXPECT_EQ(listed(), (std::vector<std::string>{"File System"}));
  Navigator().RemoveView(&view);
}

TEST(WatchThreadTest, BothWatchThreadsRefuseMissingWrongAndNullParametersWithTheirOwnCodes) {
  using Exit = ChangeNotificator::ExitCode;
  using Function = std::int32_t (*)(Pixova::ThreadParams&);
  struct Case {
    Function function;
    // Every parameter holds the int32 7, where the thread function expects an object.
    std::size_t count;  // parameters given, each holding a number where an object belongs
    std::int32_t code;
  };
  for (const Case& c : {
           // Each function returns its own code for no parameters at all.
           Case{&ChangeNotificator::ThreadFunction, 0, Exit::kNoParameters},
           Case{&ChangeNotificator::ThreadFunction, 3, Exit::kWrongParameterCount},
           Case{&ChangeNotificator::ThreadFunction, 4, Exit::kNullParameter},
           Case{&DeviceWatcher::ThreadFunction, 0, Exit::kNoParameters},
           Case{&DeviceWatcher::ThreadFunction, 2, Exit::kWrongParameterCount},
           Case{&DeviceWatcher::ThreadFunction, 1, Exit::kNullParameter},
       }) {
    Pixova::ThreadParams params(c.function);
    for (std::size_t i = 0; i < c.count; ++i) {
      params.AddParamRef(std::make_unique<Pixova::DataItem>(std::int32_t{7}));
    }
    // The function is called directly on this thread, so its return value is the exit code being
    // checked.
    EXPECT_EQ(c.function(params), c.code) << c.count;
  }
}

}  // namespace
}  // namespace selection
