/*
 * Tests the shell namespace layer. Pidl turns a file-system path into a list of item names under
 * "Computer" and "/", and round-trips through a byte form. ShellFolder gives attributes, a stream
 * bound to a file, and MIME and type names. ShellIcon finds icon files. The Pidl tests need no
 * files; the ShellFolder tests write real files into a temporary folder owned by the fixture. A
 * default-constructed Pidl is the desktop, the root that has no path.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "platform/shell/Pidl.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellIcon.h"
#include "tests/pixova/support/ImageFiles.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Equality compares the normalised names, so "./" and "x/.." drop out, but letter case is kept:
// "photo.JPG" is a different item.
TEST(PidlTest, APathGoesThereAndBack) {
  const Pidl pidl = Pidl::FromPath("/tmp/some folder/photo.jpg");
  EXPECT_EQ(pidl.ItemNames(),
            (std::vector<std::string>{"Computer", "/", "tmp", "some folder", "photo.jpg"}));
  ASSERT_TRUE(pidl.GetPath().has_value());
  EXPECT_EQ(*pidl.GetPath(), fs::path("/tmp/some folder/photo.jpg"));
  EXPECT_EQ(pidl.GetLastName(), "photo.jpg");
  EXPECT_EQ(pidl, Pidl::FromPath("/tmp/./some folder/x/../photo.jpg"));
  EXPECT_NE(pidl, Pidl::FromPath("/tmp/some folder/photo.JPG"));
}

// Depth counts every name, including "Computer" and "/", so "/" alone has depth 2 and "/a/b" has
// depth 4. A trailing slash or "." adds no name. Runs of dots that are not exactly "." or ".."
// stay names.
TEST(PidlTest, EveryWayOfWritingAPathGivesTheSameNames) {
  using Names = std::vector<std::string>;
  const struct {
    const char* path;
    Names names;
  } cases[] = {
      {"/", {"Computer", "/"}},
      {"/a/b", {"Computer", "/", "a", "b"}},
      {"/a/b/", {"Computer", "/", "a", "b"}},
      {"/a//b", {"Computer", "/", "a", "b"}},
      {"/a/./b", {"Computer", "/", "a", "b"}},
      {"/a/x/../b", {"Computer", "/", "a", "b"}},
      {"/a/b/.", {"Computer", "/", "a", "b"}},
      // Dots that are names of their own.
      {"/.a/.../b..", {"Computer", "/", ".a", "...", "b.."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Pidl pidl = Pidl::FromPath(c.path);
    EXPECT_EQ(pidl.ItemNames(), c.names);
    EXPECT_EQ(pidl.Depth(), c.names.size());
    EXPECT_EQ(pidl.GetLastName(), c.names.back());
  }
}

// An empty Pidl is the desktop. Every accessor has a defined empty answer here (no path, no names,
// depth 0, empty last name), so callers need no special case before asking.
TEST(PidlTest, TheDesktopHasNoPath) {
  const Pidl desktop;
  EXPECT_TRUE(desktop.IsDesktop());
  EXPECT_FALSE(desktop.GetPath().has_value());
  EXPECT_TRUE(desktop.ItemNames().empty());
  EXPECT_EQ(desktop.Depth(), 0u);
  EXPECT_EQ(desktop.GetLastName(), "");
}

// Bytes() of a real Pidl must parse back to an equal Pidl. {3, 0, 'a'} differs from {3, 0, 'a', 0,
// 0, 7} only in what follows the item, so a byte list is accepted only when it ends exactly at its
// end marker.
TEST(PidlTest, MalformedBytesAreRefused) {
  const Pidl pidl = Pidl::FromPath("/a/b");
  ASSERT_TRUE(Pidl::FromBytes(pidl.Bytes()).has_value());
  EXPECT_EQ(*Pidl::FromBytes(pidl.Bytes()), pidl);
  const std::vector<std::vector<std::uint8_t>> bad{
      {},
      {0},
      {5, 0, 'a', 'b'},      // an item longer than the bytes
      {2, 0, 0, 0},          // an item of no name
      {3, 0, 'a', 0, 0, 7},  // bytes after the end
      {3, 0, 'a'},           // no end
  };
  for (const auto& bytes : bad) EXPECT_FALSE(Pidl::FromBytes(bytes).has_value());
}

// Write creates a file of the given bytes inside the fixture's own temporary folder and returns
// its path, so each test starts from an empty folder.
class ShellFolderTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_.Path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  testsupport::TempFolder dir_;
};

// A regular file reports SFGAO_STREAM, a directory SFGAO_FOLDER, and a missing path no bits at
// all.
TEST_F(ShellFolderTest, FilesAreStreamsAndFoldersAreFolders) {
  const Pidl file = Pidl::FromPath(Write("notes.txt", "hello"));
  const Pidl folder = Pidl::FromPath(dir_.Path());
  const Pidl missing = Pidl::FromPath(dir_.Path() / "missing.txt");
  // Asking with every bit set shows all the attributes an item has.
  const std::uint32_t all = ~0u;
  EXPECT_EQ(ShellFolder::GetAttributes(file, all) & (SFGAO_STREAM | SFGAO_FOLDER), SFGAO_STREAM);
  EXPECT_EQ(ShellFolder::GetAttributes(folder, all) & (SFGAO_STREAM | SFGAO_FOLDER), SFGAO_FOLDER);
  EXPECT_EQ(ShellFolder::GetAttributes(missing, all), 0u);
  // The second argument is a mask: a file asked only about SFGAO_FOLDER returns 0, so only
  // asked-for bits can come back.
  EXPECT_EQ(ShellFolder::GetAttributes(file, SFGAO_FOLDER), 0u);
  // The desktop is the namespace's root folder; it has no file-system path.
  EXPECT_EQ(
      ShellFolder::GetAttributes(Pidl(), all) & (SFGAO_STREAM | SFGAO_FOLDER | SFGAO_FILESYSTEM),
      SFGAO_FOLDER);
}

// The stream is read with a 16-byte buffer, and the 6 bytes it gets show that the read stops at
// the file's end.
TEST_F(ShellFolderTest, AStreamItemBindsToItsContent) {
  const Pidl file = Pidl::FromPath(Write("data.bin", "abcdef"));
  com::ComPtr<com::IStream> stream;
  ASSERT_EQ(ShellFolder::BindToStream(file, &stream), com::S_OK);
  char buffer[16] = {};
  std::size_t done = 0;
  ASSERT_TRUE(com::Succeeded(stream->Read(buffer, sizeof buffer, &done)));
  EXPECT_EQ(std::string(buffer, done), "abcdef");
  // A null out-pointer is refused with E_POINTER before anything is bound.
  EXPECT_EQ(ShellFolder::BindToStream(file, nullptr), com::E_POINTER);
  // Binding a folder fails with E_FAIL and leaves the out-pointer null, releasing the stream it
  // held from the earlier bind.
  EXPECT_EQ(ShellFolder::BindToStream(Pidl::FromPath(dir_.Path()), &stream), com::E_FAIL);
  EXPECT_EQ(stream, nullptr);
}

// A real text file gives "text/plain" and a non-empty type name. A missing file gives no type name
// and no icon. An empty MIME type gives no icon. The icon file found for the large size must load
// as an image at least that wide.
TEST_F(ShellFolderTest, TypeNamesAndIconsComeFromTheDesktopDatabases) {
  const Pidl text = Pidl::FromPath(Write("notes.txt", "plain words\n"));
  EXPECT_EQ(ShellFolder::GetMimeTypeName(text), "text/plain");
  EXPECT_FALSE(ShellFolder::GetTypeName(text).empty());
  EXPECT_TRUE(ShellFolder::GetTypeName(Pidl::FromPath(dir_.Path() / "missing")).empty());
  const std::filesystem::path file = ShellIcon::FindIconFile(text, kLargeIconSize);
  ASSERT_FALSE(file.empty());
  const QImage icon(QString::fromStdString(file.string()));
  ASSERT_FALSE(icon.isNull()) << file;
  EXPECT_GE(icon.width(), kLargeIconSize);
  EXPECT_TRUE(ShellIcon::FindIconFile(Pidl::FromPath(dir_.Path() / "missing"), 32).empty());
  EXPECT_TRUE(ShellIcon::FindTypeIconFile("", 32).empty());
  const std::filesystem::path folder = ShellIcon::FindIconFile(Pidl::FromPath(dir_.Path()), 16);
  EXPECT_NE(folder.filename().string().find("folder"), std::string::npos) << folder;

  // Photos of phones and the web have an image's type name and icon.
  for (const auto& [name, type] : {std::pair<std::string, std::string>{"photo.heic", "image/heif"},
                                   {"photo.avif", "image/avif"},
                                   {"photo.webp", "image/webp"}}) {
    // The content is not an image, so the expected image MIME type can come only from the file
    // name's extension.
    const Pidl photo = Pidl::FromPath(Write(name, "not decoded here"));
    EXPECT_EQ(ShellFolder::GetMimeTypeName(photo), type);
    EXPECT_FALSE(ShellFolder::GetTypeName(photo).empty()) << name;
    const std::filesystem::path image = ShellIcon::FindIconFile(photo, kLargeIconSize);
    EXPECT_NE(image.filename().string().find("image"), std::string::npos) << image;
  }
}

}  // namespace
}  // namespace shell
