/*
 * Checks the file-backed registry hive: a value is written through a Change/SetValue/Commit
 * session and then read back through Read in a new session. The tests also cover case-insensitive
 * key and value lookup, removing a whole subtree, refusing a damaged file without touching it, and
 * two forked processes committing to one hive without losing each other's values. Each test gets
 * an empty configuration folder through the fixture, so the hive files start absent and each test
 * sees only its own writes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/registry/RegistryHive.h"
#include "tests/support/TestSupport.h"

namespace registry {
namespace {

namespace fs = std::filesystem;

// Points XDG_CONFIG_HOME at a fresh folder for one test.
class RegistryHiveTest : public ::testing::Test {
 protected:
  // The hive file location is derived from XDG_CONFIG_HOME, as the FileOf expectation in the first
  // test shows. Setting the variable before any test body runs makes every hive land in this
  // test's temporary folder.
  RegistryHiveTest() { ::setenv("XDG_CONFIG_HOME", temp_.Path().c_str(), 1); }
  // The variable is removed so that no later test resolves hives into a folder that is about to be
  // deleted.
  ~RegistryHiveTest() override { ::unsetenv("XDG_CONFIG_HOME"); }

  testsupport::TempFolder temp_;
};

TEST_F(RegistryHiveTest, TypedValuesSurviveACommitAndKeysIgnoreLetterCase) {
  // The path layout is fixed: the configuration home, then "sendora/registry", then one file per
  // hive.
  EXPECT_EQ(RegistryHive::FileOf(Hive::CurrentUser),
            temp_.Path() / "sendora" / "registry" / "user.reg");
  {
    RegistryHive hive = RegistryHive::Change(Hive::CurrentUser);
    hive.SetValue(u"Software\\Tarvix\\Sendora3", u"", std::u16string(u"default"));
    hive.SetValue(u"Software\\Tarvix\\Sendora3", u"Folder",
                  std::u16string(u"/home/a \"quoted\"\\path\nwith a break"));
    // The all-ones dword checks that the full unsigned 32-bit range survives the text form and is
    // not read back as a negative or clipped number.
    hive.SetValue(u"Software\\Tarvix\\Sendora3", u"Count", std::uint32_t{0xFFFFFFFF});
    hive.SetValue(u"Software\\Tarvix\\Sendora3", u"Pidl",
                  std::vector<std::uint8_t>{0, 1, 0xFE, 0xFF});
    // Values only reach the file on Commit. The session ends at the closing brace, so the Read
    // below sees only what was committed.
    hive.Commit();
  }
  const RegistryHive hive = RegistryHive::Read(Hive::CurrentUser);
  EXPECT_TRUE(hive.KeyExists(u"software\\TARVIX"));
  // SubKeys returns names in their stored letter case ("Tarvix"), even though lookups ignore case.
  EXPECT_EQ(hive.SubKeys(u"Software"), std::vector<std::u16string>{u"Tarvix"});
  EXPECT_EQ(hive.GetText(u"SOFTWARE\\tarvix\\sendora3", u""), u"default");
  EXPECT_EQ(hive.GetText(u"Software\\Tarvix\\Sendora3", u"folder"),
            u"/home/a \"quoted\"\\path\nwith a break");
  EXPECT_EQ(hive.GetValue(u"Software\\Tarvix\\Sendora3", u"Count"),
            RegistryValue(std::uint32_t{0xFFFFFFFF}));
  EXPECT_EQ(hive.GetValue(u"Software\\Tarvix\\Sendora3", u"Pidl"),
            RegistryValue(std::vector<std::uint8_t>{0, 1, 0xFE, 0xFF}));
  // Asking for text from a dword value gives an empty result rather than a converted number, so
  // value types are kept apart.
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
  // The path given in lower case still finds "CLSID\{A}". DeleteTree reports true because
  // something was removed.
  EXPECT_TRUE(hive.DeleteTree(u"clsid\\{a}"));
  // Once the subtree is gone, a second delete finds nothing and reports false.
  EXPECT_FALSE(hive.DeleteTree(u"CLSID\\{A}"));
  EXPECT_FALSE(hive.KeyExists(u"CLSID\\{A}\\Control"));
  // "{AB}" starts with the same characters as "{A}" but is a sibling key, so deletion works on
  // whole key names and not on string prefixes.
  EXPECT_TRUE(hive.KeyExists(u"CLSID\\{AB}"));
  EXPECT_EQ(hive.SubKeys(u"CLSID"), std::vector<std::u16string>{u"{AB}"});
}

TEST_F(RegistryHiveTest, ADamagedHiveIsReportedAndLeftAsItWas) {
  const fs::path file = RegistryHive::FileOf(Hive::CurrentUser);
  fs::create_directories(file.parent_path());
  const std::string damaged = "sendora-registry 1\n[Software]\n\"Name\"=dword:12\n";
  testsupport::WriteFile(file, damaged);
  try {
    RegistryHive::Change(Hive::CurrentUser);
    FAIL() << "a damaged hive was read";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("damaged at line 3"), std::string::npos)
        << error.what();
  }
  // A failed Change must leave the file byte-for-byte as it was, neither rewritten nor emptied.
  EXPECT_EQ(testsupport::ReadFile(file), damaged);
  testsupport::WriteFile(file, "not a hive\n");
  EXPECT_THROW(RegistryHive::Read(Hive::CurrentUser), std::runtime_error);
  // Key names the hive never writes are damage too, reported as such.
  for (const char* key : {"[\\]", "[a\rb]"}) {
    // The two key lines hold a lone backslash and a name containing a carriage return.
    testsupport::WriteFile(file, std::string("sendora-registry 1\n") + key + "\n");
    EXPECT_THROW(RegistryHive::Read(Hive::CurrentUser), std::runtime_error) << key;
  }
}

TEST_F(RegistryHiveTest, TwoProcessesChangingOneHiveKeepEachOthersValues) {
  // Each child makes 40 commits, so the final count checked below is 2 * 40 = 80 names.
  constexpr int kWrites = 40;
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = ::fork();
    ASSERT_GE(children[child], 0);
    // Only the child runs this branch. It leaves through _exit so that it does not go on into the
    // parent's test code or its cleanup.
    if (children[child] == 0) {
      for (int i = 0; i < kWrites; ++i) {
        RegistryHive hive = RegistryHive::Change(Hive::CurrentUser);
        // The name is the child letter, then i % 10, then i / 10. For example, child 1 at i = 23
        // writes "b32". With i below 40, every name is unique, so any lost commit shows up as a
        // missing name.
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
    // A child that crashed or exited non-zero fails here, even though its own expectations could
    // not report back.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(RegistryHive::Read(Hive::CurrentUser).ValueNames(u"Software\\Race").size(),
            2u * kWrites);
  // Nothing but the hive and its lock remain.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator(RegistryHive::FileOf(Hive::CurrentUser).parent_path())) {
    ++files;
  }
  // Any extra file left in the registry folder after the commits would push the count above two.
  EXPECT_EQ(files, 2u);
}

}  // namespace
}  // namespace registry
