/*
 * Tests the file-backed registry kept under XDG_CONFIG_HOME, one file per hive. Change opens a
 * hive for editing and Commit writes it back, while Read only loads it. The tests check that typed
 * values round-trip and names match in any letter case, and that DeleteTree removes exactly one
 * subtree. They also check that damaged files are copied aside and replaced by whatever could be
 * parsed, and that two processes committing to one hive keep each other's values. The fixture
 * gives every test a fresh folder.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/RegistryHive.h"
#include "tests/support/TestSupport.h"

namespace registry {
namespace {

namespace fs = std::filesystem;

// Points XDG_CONFIG_HOME at a fresh folder for one test.
class RegistryHiveTest : public ::testing::Test {
 protected:
  RegistryHiveTest() { ::setenv("XDG_CONFIG_HOME", temp_.Path().c_str(), 1); }
  ~RegistryHiveTest() override { ::unsetenv("XDG_CONFIG_HOME"); }

  testsupport::TempFolder temp_;
};

TEST_F(RegistryHiveTest, TypedValuesSurviveACommitAndKeysIgnoreLetterCase) {
  // The current user's hive lives at <config>/sendora/registry/user.reg.
  EXPECT_EQ(RegistryHive::FileOf(Hive::CurrentUser),
            temp_.Path() / "sendora" / "registry" / "user.reg");
  {
    RegistryHive hive = RegistryHive::Change(Hive::CurrentUser);
    hive.SetValue(u"Software\\Tarvix\\Sendora3", u"", std::u16string(u"default"));
    // Quotes, backslashes and a line break must all survive the file's quoting.
    hive.SetValue(u"Software\\Tarvix\\Sendora3", u"Folder",
                  std::u16string(u"/home/a \"quoted\"\\path\nwith a break"));
    // The all-ones value checks that a dword keeps all 32 bits.
    hive.SetValue(u"Software\\Tarvix\\Sendora3", u"Count", std::uint32_t{0xFFFFFFFF});
    hive.SetValue(u"Software\\Tarvix\\Sendora3", u"Pidl",
                  std::vector<std::uint8_t>{0, 1, 0xFE, 0xFF});
    hive.Commit();
  }
  const RegistryHive hive = RegistryHive::Read(Hive::CurrentUser);
  EXPECT_TRUE(hive.KeyExists(u"software\\TARVIX"));
  EXPECT_EQ(hive.SubKeys(u"Software"), std::vector<std::u16string>{u"Tarvix"});
  EXPECT_EQ(hive.GetText(u"SOFTWARE\\tarvix\\sendora3", u""), u"default");
  EXPECT_EQ(hive.GetText(u"Software\\Tarvix\\Sendora3", u"folder"),
            u"/home/a \"quoted\"\\path\nwith a break");
  EXPECT_EQ(hive.GetValue(u"Software\\Tarvix\\Sendora3", u"Count"),
            RegistryValue(std::uint32_t{0xFFFFFFFF}));
  EXPECT_EQ(hive.GetValue(u"Software\\Tarvix\\Sendora3", u"Pidl"),
            RegistryValue(std::vector<std::uint8_t>{0, 1, 0xFE, 0xFF}));
  // GetText returns only string values, so a dword read as text gives nothing.
  EXPECT_FALSE(hive.GetText(u"Software\\Tarvix\\Sendora3", u"Count"));
  EXPECT_FALSE(hive.GetValue(u"Software\\Other", u""));
  // Other hives are other files.
  EXPECT_FALSE(RegistryHive::Read(Hive::LocalMachine).KeyExists(u"Software"));
}

TEST_F(RegistryHiveTest, DeleteTreeRemovesTheKeyAndEverythingBelowOnly) {
  RegistryHive hive = RegistryHive::Change(Hive::ClassesRoot);
  hive.SetValue(u"CLSID\\{A}\\InprocServer32", u"", std::u16string(u"x"));
  hive.CreateKey(u"CLSID\\{A}\\Control");
  hive.CreateKey(u"CLSID\\{AB}");
  // Deletion ignores letter case and reports whether anything was removed; the second call finds
  // nothing.
  EXPECT_TRUE(hive.DeleteTree(u"clsid\\{a}"));
  EXPECT_FALSE(hive.DeleteTree(u"CLSID\\{A}"));
  EXPECT_FALSE(hive.KeyExists(u"CLSID\\{A}\\Control"));
  // {AB} survives, so deletion matches whole key names, not prefixes.
  EXPECT_TRUE(hive.KeyExists(u"CLSID\\{AB}"));
  EXPECT_EQ(hive.SubKeys(u"CLSID"), std::vector<std::u16string>{u"{AB}"});
}

// The files in the hive's folder other than the hive and its lock.
std::vector<fs::path> SetAsideFiles(const fs::path& hiveFile) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(hiveFile.parent_path())) {
    const fs::path path = entry.path();
    // Anything else here is a set-aside copy or a leftover temporary file.
    if (path != hiveFile && path.extension() != ".lock") found.push_back(path);
  }
  return found;
}

// A hand-edited line that cannot be read stopped every later change; now the file is set
// aside as it was, a new one keeps whatever could be read, and standard error says so once.
TEST_F(RegistryHiveTest, ADamagedHiveIsSetAsideAndANewOneKeepsWhatCouldBeRead) {
  const fs::path file = RegistryHive::FileOf(Hive::CurrentUser);
  fs::create_directories(file.parent_path());
  const std::string damaged =
      "sendora-registry 1\n"
      "[Software\\Tarvix\\Sendora3]\n"
      "\"LastVisitedAsString\"=\"foo\"\n"
      "\"LastVisitedAsPidl\"=hex:0a0b\n"
      "[broken\n"
      "\"Lost\"=dword:00000001\n"
      "[Software\\Other]\n"
      "@=sz:\"kept\"\n";
  testsupport::WriteFile(file, damaged);

  testing::internal::CaptureStderr();
  {
    RegistryHive hive = RegistryHive::Change(Hive::CurrentUser);
    EXPECT_FALSE(hive.GetValue(u"Software\\Tarvix\\Sendora3", u"LastVisitedAsString"));
    EXPECT_EQ(hive.GetValue(u"Software\\Tarvix\\Sendora3", u"LastVisitedAsPidl"),
              RegistryValue(std::vector<std::uint8_t>{0x0a, 0x0b}));
    EXPECT_EQ(hive.GetText(u"Software\\Other", u""), u"kept");
    // Changes work again.
    hive.SetValue(u"Software\\Tarvix\\Sendora3", u"LastVisitedAsString",
                  std::vector<std::uint8_t>{1, 2});
    hive.Commit();
  }
  EXPECT_EQ(RegistryHive::Read(Hive::CurrentUser)
                .GetValue(u"Software\\Tarvix\\Sendora3", u"LastVisitedAsString"),
            RegistryValue(std::vector<std::uint8_t>{1, 2}));
  const std::string told = testing::internal::GetCapturedStderr();

  const std::vector<fs::path> aside = SetAsideFiles(file);
  ASSERT_EQ(aside.size(), 1u);
  // The copy is named after the hive file with a "damaged-" suffix.
  EXPECT_TRUE(aside[0].filename().string().starts_with("user.reg.damaged-")) << aside[0];
  EXPECT_EQ(testsupport::ReadFile(aside[0]), damaged);
  EXPECT_NE(told.find(file.string()), std::string::npos) << told;
  EXPECT_NE(told.find(aside[0].string()), std::string::npos) << told;
  EXPECT_NE(told.find("line 3 and 2 more"), std::string::npos) << told;
  EXPECT_NE(told.find("the 2 values"), std::string::npos) << told;
  // find and rfind agree only when the prefix occurs at most once.
  EXPECT_EQ(told.find("sendora:"), told.rfind("sendora:")) << "said more than once: " << told;
}

// Key names the hive never writes (none, a carriage return in one) are damage like any other
// line it cannot have written.
TEST_F(RegistryHiveTest, KeyNamesTheHiveNeverWritesAreDamage) {
  const fs::path file = RegistryHive::FileOf(Hive::LocalMachine);
  fs::create_directories(file.parent_path());
  std::size_t setAside = 0;
  // The first key is a lone backslash and the second holds a carriage return. Each pass rewrites
  // the file and Read sets aside one more copy, so the count grows by one per pass.
  for (const char* key : {"[\\]", "[a\rb]"}) {
    SCOPED_TRACE(key);
    testsupport::WriteFile(
        file, std::string("sendora-registry 1\n") + key + "\n@=sz:\"lost\"\n[Kept]\n@=sz:\"x\"\n");
    RegistryHive hive = RegistryHive::Read(Hive::LocalMachine);
    EXPECT_EQ(hive.GetText(u"Kept", u""), u"x");
    EXPECT_EQ(SetAsideFiles(file).size(), ++setAside);
  }
}

TEST_F(RegistryHiveTest, AFileThatIsNoHiveIsSetAsideWhole) {
  const fs::path file = RegistryHive::FileOf(Hive::LocalMachine);
  fs::create_directories(file.parent_path());
  // With no header line, nothing in the file is kept.
  testsupport::WriteFile(file, "not a hive\n[Software]\n@=sz:\"x\"\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RegistryHive::Read(Hive::LocalMachine).KeyExists(u"Software"));
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("line 1"), std::string::npos) << told;
  ASSERT_EQ(SetAsideFiles(file).size(), 1u);
  EXPECT_EQ(testsupport::ReadFile(SetAsideFiles(file)[0]), "not a hive\n[Software]\n@=sz:\"x\"\n");
  // Even Read replaces the file, leaving only the header.
  EXPECT_EQ(testsupport::ReadFile(file), "sendora-registry 1\n");
}

TEST_F(RegistryHiveTest, TwoProcessesChangingOneHiveKeepEachOthersValues) {
  // Each child writes 40 distinct names: its letter, then i % 10, then i / 10. For example, child
  // 1 with i = 23 writes "b32", so 80 names in all.
  constexpr int kWrites = 40;
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = ::fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      for (int i = 0; i < kWrites; ++i) {
        RegistryHive hive = RegistryHive::Change(Hive::CurrentUser);
        hive.SetValue(u"Software\\Race",
                      std::u16string(1, u'a' + child) + std::u16string(1, u'0' + i % 10) +
                          std::u16string(1, u'0' + i / 10),
                      std::uint32_t(i));
        hive.Commit();
      }
      ::_exit(0);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // All 80 names survive only if each Change sees the other process's committed names instead of
  // overwriting them.
  EXPECT_EQ(RegistryHive::Read(Hive::CurrentUser).ValueNames(u"Software\\Race").size(),
            2u * kWrites);
  // Nothing but the hive and its lock remain.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator(RegistryHive::FileOf(Hive::CurrentUser).parent_path())) {
    ++files;
  }
  // The hive and its lock are the only files left, so no temporary file from a commit remains.
  EXPECT_EQ(files, 2u);
}

}  // namespace
}  // namespace registry
