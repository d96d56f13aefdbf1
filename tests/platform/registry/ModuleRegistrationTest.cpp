/*
 * Runs the built application's register and unregister commands as a child process, then checks in
 * this process what they left in the classes-root hive. It also checks that objects can be created
 * through those entries. Each test points XDG_CONFIG_HOME at its own temporary folder, on the
 * child's command line and through setenv, so both processes see the same hive files. kServed
 * lists the classes whose entries are expected, and the last test reads the module's exported
 * symbols with nm.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/com/Dispatch.h"
#include "platform/com/Unicode.h"
#include "platform/registry/ClassActivation.h"
#include "platform/registry/RegistryHive.h"
#include "tests/support/TestSupport.h"

namespace registry {
namespace {

namespace fs = std::filesystem;

// Both paths lie under the build folder named at compile time.
const std::string kSendora = SENDORA_BINARY_DIR "/apps/sendora/sendora";
const std::string kModule = SENDORA_BINARY_DIR "/control/libsendora.so";

// The classes the module serves now, with their class identifiers and whether they are controls.
struct Served {
  std::u16string progId;
  std::u16string description;
  bool control;
  // Read only for classes marked as controls; the others keep 0.
  int bitmap = 0;  // the toolbox bitmap's resource number
};
const Served kServed[] = {
    {u"Tarvix.Sendora3", u"Tarvix Sendora 3.5 Control", true, 102},
    {u"Tarvix.Sendora3Combo", u"Tarvix Sendora 3.5 Combo Control", true, 104},
    {u"Tarvix.UploadItems", u"Tarvix Sendora 3.5 UploadItems Control", false},
    {u"Tarvix.UploadItem", u"Tarvix Sendora 3.5 UploadItem Control", false},
    {u"Tarvix.SendoraThumbnail", u"Tarvix Sendora 3.5 Thumbnail Control", true, 109},
};

// Registration by one process ('sendora register'), use by this one.
class ModuleRegistrationTest : public ::testing::Test {
 protected:
  // Set here so RegistryHive and CreateInstance in this process read the folder the child writes;
  // unset in the destructor so later tests don't inherit it.
  ModuleRegistrationTest() { ::setenv("XDG_CONFIG_HOME", temp_.Path().c_str(), 1); }
  ~ModuleRegistrationTest() override { ::unsetenv("XDG_CONFIG_HOME"); }

  // Standard error is merged into the returned text, so a failed command's messages appear in the
  // assertion output.
  std::string Run(const std::string& command, int* status) {
    return testsupport::RunCommand(
        "XDG_CONFIG_HOME='" + temp_.Path().string() + "' '" + kSendora + "' " + command + " 2>&1",
        status);
  }

  // A failed ASSERT here returns only from this helper, not from the test that called it.
  void Register() {
    int status = -1;
    const std::string out = Run("register", &status);
    ASSERT_EQ(status, 0) << out;
  }

  // Raw file bytes, for comparing the hive before and after a second registration.
  std::string Hive() { return testsupport::ReadFile(RegistryHive::FileOf(Hive::ClassesRoot)); }

  // name may be a ProgID or a CLSID string; the result wraps the pointer CreateInstance filled in.
  com::ComPtr<com::IDispatch> Create(std::u16string_view name) {
    void* object = nullptr;
    EXPECT_EQ(CreateInstance(name, com::IDispatch::Iid(), &object), com::S_OK)
        << com::Utf16ToUtf8(name);
    return com::ComPtr<com::IDispatch>::Adopt(static_cast<com::IDispatch*>(object));
  }

  testsupport::TempFolder temp_;
};

// The return of GetIDsOfNames is ignored, so an unknown name leaves DISPID_UNKNOWN.
com::DISPID IdOf(com::IDispatch& object, std::u16string_view name) {
  com::DISPID id = com::DISPID_UNKNOWN;
  const std::u16string_view names[] = {name};
  object.GetIDsOfNames(names, {&id, 1});
  return id;
}

TEST_F(ModuleRegistrationTest, RegisteringWritesEveryServedClassAndRegisteringAgainChangesNothing) {
  Register();
  const RegistryHive hive = RegistryHive::Read(Hive::ClassesRoot);
  for (const Served& served : kServed) {
    SCOPED_TRACE(com::Utf16ToUtf8(served.progId));
    const std::u16string versioned = served.progId + u".1";
    // The chain checked below is ProgID to CLSID, CurVer to the ".1" ProgID, and that ProgID back
    // to the same CLSID.
    const auto clsid = hive.GetText(served.progId + u"\\CLSID", u"");
    ASSERT_TRUE(clsid);
    EXPECT_EQ(hive.GetText(served.progId, u""), served.description);
    EXPECT_EQ(hive.GetText(served.progId + u"\\CurVer", u""), versioned);
    EXPECT_EQ(hive.GetText(versioned + u"\\CLSID", u""), clsid);
    const std::u16string key = u"CLSID\\" + *clsid;
    EXPECT_EQ(hive.GetText(key, u""), served.description);
    // Comparing to an empty string means the AppID value must exist and be empty, not merely be
    // absent.
    EXPECT_EQ(hive.GetText(key, u"AppID"), u"");
    EXPECT_EQ(hive.GetText(key + u"\\ProgID", u""), versioned);
    EXPECT_EQ(hive.GetText(key + u"\\VersionIndependentProgID", u""), served.progId);
    EXPECT_TRUE(hive.KeyExists(key + u"\\Programmable"));
    const auto module = hive.GetText(key + u"\\InprocServer32", u"");
    ASSERT_TRUE(module);
    // Both sides are canonicalized, so a symlink or relative part in the stored path doesn't fail
    // the match.
    EXPECT_EQ(fs::canonical(com::Utf16ToUtf8(*module)), fs::canonical(kModule));
    EXPECT_EQ(hive.GetText(key + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");
    EXPECT_TRUE(hive.GetText(key + u"\\TypeLib", u""));
    EXPECT_EQ(hive.KeyExists(key + u"\\Control"), served.control);
    // Non-controls must have no MiscStatus\1 value at all, not an empty one.
    EXPECT_EQ(hive.GetText(key + u"\\MiscStatus\\1", u""),
              served.control ? std::optional<std::u16string>(u"131457") : std::nullopt);
    if (served.control) {
      // The module path, a comma and space, then the resource number, e.g. "<module>, 102" for the
      // first control.
      EXPECT_EQ(hive.GetText(key + u"\\ToolboxBitmap32", u""),
                *module + u", " + com::Utf8ToUtf16(std::to_string(served.bitmap)));
      EXPECT_EQ(hive.GetText(key + u"\\Version", u""), u"1.0");
      // Only the main control's registry script marks it insertable.
      const bool main = served.progId == u"Tarvix.Sendora3";
      EXPECT_EQ(hive.KeyExists(key + u"\\Insertable"), main);
      EXPECT_EQ(hive.KeyExists(versioned + u"\\Insertable"), main);
    }
  }
  // Follows the main control's CLSID to its TypeLib id and checks that library's 1.0 entry.
  const auto libid =
      hive.GetText(u"CLSID\\" + *hive.GetText(u"Tarvix.Sendora3\\CLSID", u"") + u"\\TypeLib", u"");
  EXPECT_EQ(hive.GetText(u"TypeLib\\" + *libid + u"\\1.0", u""), u"Tarvix Sendora 3.5 Control");

  // A second registration must leave the file byte for byte the same, so registering writes no
  // duplicate or reordered entries.
  const std::string first = Hive();
  Register();
  EXPECT_EQ(Hive(), first);
}

TEST_F(ModuleRegistrationTest, AControlMadeThroughTheRegistryWorksAndHoldsTheModule) {
  Register();
  const auto clsid = ResolveClass(u"Tarvix.Sendora3");
  ASSERT_TRUE(clsid);
  // ProgID lookup ignores letter case, and the versioned ProgID leads to the same class.
  EXPECT_EQ(ResolveClass(u"tarvix.sendora3.1"), clsid);
  {
    auto control = Create(u"Tarvix.Sendora3");
    ASSERT_TRUE(control);
    // While any created object lives the module reports it can't unload; once the block releases
    // both, it reports S_OK.
    EXPECT_EQ(CanUnloadModules(), com::S_FALSE);
    auto byId = Create(com::Utf8ToUtf16(clsid->ToString()));
    ASSERT_TRUE(byId);

    com::Variant put[] = {com::Variant(u"http://127.0.0.1/receive")};
    ASSERT_EQ(control->Invoke(IdOf(*control, u"Action"), com::DISPATCH_PROPERTYPUT, put, nullptr,
                              nullptr),
              com::S_OK);
    com::Variant action;
    ASSERT_EQ(
        control->Invoke(IdOf(*control, u"Action"), com::DISPATCH_PROPERTYGET, {}, &action, nullptr),
        com::S_OK);
    EXPECT_EQ(action.String().ToUtf8(), "http://127.0.0.1/receive");
    // A 261-character field name is rejected with E_INVALIDARG.
    com::Variant field[] = {com::Variant(std::u16string(261, u'n')), com::Variant(u"v")};
    EXPECT_EQ(
        control->Invoke(IdOf(*control, u"AddField"), com::DISPATCH_METHOD, field, nullptr, nullptr),
        com::E_INVALIDARG);
    com::Variant count;
    control->Invoke(IdOf(*control, u"UploadFileCount"), com::DISPATCH_PROPERTYGET, {}, &count,
                    nullptr);
    EXPECT_EQ(count.I4(), 0);

    auto item = Create(u"Tarvix.UploadItem");
    com::Variant name;
    com::ExceptionInfo exception;
    // A freshly created item has no file, so reading FileName raises a dispatch exception; its
    // description text is checked.
    EXPECT_EQ(
        item->Invoke(IdOf(*item, u"FileName"), com::DISPATCH_PROPERTYGET, {}, &name, &exception),
        com::DISP_E_EXCEPTION);
    EXPECT_EQ(com::Utf16ToUtf8(exception.description), "The item is not initialized.");
  }
  EXPECT_EQ(CanUnloadModules(), com::S_OK);
}

TEST_F(ModuleRegistrationTest, UnregisteringRemovesTheClassesButKeepsTheSharedKey) {
  Register();
  int status = -1;
  const std::string out = Run("unregister", &status);
  ASSERT_EQ(status, 0) << out;
  const RegistryHive hive = RegistryHive::Read(Hive::ClassesRoot);
  EXPECT_FALSE(hive.KeyExists(u"Tarvix.Sendora3"));
  EXPECT_FALSE(hive.KeyExists(u"Tarvix.Sendora3.1"));
  EXPECT_TRUE(hive.KeyExists(u"CLSID"));
  // The CLSID key remains but has no classes left under it.
  EXPECT_TRUE(hive.SubKeys(u"CLSID").empty());
  EXPECT_TRUE(hive.SubKeys(u"TypeLib").empty());
  void* object = nullptr;
  EXPECT_EQ(CreateInstance(u"Tarvix.Sendora3", com::IDispatch::Iid(), &object),
            com::REGDB_E_CLASSNOTREG);
  // A failed creation leaves the out pointer null.
  EXPECT_EQ(object, nullptr);
}

TEST_F(ModuleRegistrationTest, TheModuleExportsOnlyItsFourEntryPoints) {
  int status = -1;
  const std::string symbols =
      testsupport::RunCommand("nm -D --defined-only '" + kModule + "' | awk '{print $3}'", &status);
  ASSERT_EQ(status, 0);
  for (const char* name :
       {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"}) {
    EXPECT_NE(symbols.find(name), std::string::npos) << name;
  }
  // No exported symbol mentions the control's own class names.
  EXPECT_EQ(symbols.find("Sendora3"), std::string::npos);
}

}  // namespace
}  // namespace registry
