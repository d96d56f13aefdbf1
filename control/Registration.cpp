/*
 * Writes and removes the classes-hive entries through which the module's classes, type library and
 * interfaces are found. RegisterServer opens the hive for change and registers each class whose
 * table entry has a create function, then the type library and the interfaces of kInterfaces. It
 * commits only when no step threw, and any std::exception yields SELFREG_E_CLASS. UnregisterServer
 * deletes the ProgID and CLSID keys of every table entry, including entries never registered, plus
 * the type library and interface keys, under the same commit rule.
 */
#include "control/Registration.h"

#include <exception>
#include <string>

#include "control/ClassTable.h"
#include "control/ControlEvents.h"
#include "control/ISendora3.h"
#include "control/IUploadItems.h"
#include "platform/com/Unicode.h"
#include "platform/registry/RegistryHive.h"

namespace Sendora {
namespace {

using registry::RegistryHive;

std::u16string Braced(const com::Guid& guid) {
  return com::Utf8ToUtf16(guid.ToString());
}

std::u16string Decimal(std::int64_t value) {
  return com::Utf8ToUtf16(std::to_string(value));
}

struct InterfaceEntry {
  std::u16string_view name;
  const com::Guid& (*iid)();
};

constexpr InterfaceEntry kInterfaces[] = {
    {u"ISendora3", &ISendora3::Iid},
    {u"_ISendora3Events", &ControlEvents::Iid},
    {u"IUploadItems", &IUploadItems::Iid},
    {u"IUploadItem", &IUploadItem::Iid},
};

// Writes the versioned ProgID (progId plus ".1"), the version-independent ProgID that names it
// through CurVer, and the CLSID key.
void RegisterClass(RegistryHive& hive, const ClassInfo& info, const std::u16string& module) {
  const std::u16string clsid = Braced(info.clsid);
  const std::u16string versioned = std::u16string(info.progId) + u".1";
  const std::u16string description(info.description);

  hive.SetValue(versioned, u"", description);
  hive.SetValue(versioned + u"\\CLSID", u"", clsid);
  if (info.kind == ClassKind::MainControl) hive.CreateKey(versioned + u"\\Insertable");

  const std::u16string independent(info.progId);
  hive.SetValue(independent, u"", description);
  hive.SetValue(independent + u"\\CLSID", u"", clsid);
  hive.SetValue(independent + u"\\CurVer", u"", versioned);

  const std::u16string key = u"CLSID\\" + clsid;
  // The CLSID key is deleted before it is rewritten, so subkeys of an earlier registration do not
  // survive. One example is Control, left over from a class that has since become a plain object.
  hive.DeleteTree(key);
  hive.SetValue(key, u"", description);
  hive.SetValue(key, u"AppID", std::u16string());
  hive.SetValue(key + u"\\ProgID", u"", versioned);
  hive.SetValue(key + u"\\VersionIndependentProgID", u"", independent);
  hive.CreateKey(key + u"\\Programmable");
  hive.SetValue(key + u"\\InprocServer32", u"", module);
  hive.SetValue(key + u"\\InprocServer32", u"ThreadingModel", std::u16string(u"Apartment"));
  hive.SetValue(key + u"\\TypeLib", u"", Braced(TypeLibraryId()));
  // Plain objects stop here. Controls also get the Control, toolbox bitmap, MiscStatus and Version
  // keys, and only the main control is marked Insertable.
  if (info.kind == ClassKind::Object) return;
  hive.CreateKey(key + u"\\Control");
  hive.SetValue(key + u"\\ToolboxBitmap32", u"", module + u", " + Decimal(info.toolboxBitmap));
  hive.SetValue(key + u"\\MiscStatus", u"", std::u16string(u"0"));
  hive.SetValue(key + u"\\MiscStatus\\1", u"", Decimal(kControlMiscStatus));
  hive.SetValue(key + u"\\Version", u"", std::u16string(u"1.0"));
  if (info.kind == ClassKind::MainControl) hive.CreateKey(key + u"\\Insertable");
}

void RegisterTypeLibrary(RegistryHive& hive, const std::u16string& module) {
  const std::u16string libid = Braced(TypeLibraryId());
  const std::u16string key = u"TypeLib\\" + libid + u"\\1.0";
  // The whole library key is removed, not only version 1.0, before version 1.0 is written again.
  hive.DeleteTree(u"TypeLib\\" + libid);
  hive.SetValue(key, u"", std::u16string(kTypeLibraryDescription));
  hive.SetValue(key + u"\\FLAGS", u"", std::u16string(u"0"));
  hive.SetValue(key + u"\\409\\linux64", u"", module);
  for (const InterfaceEntry& entry : kInterfaces) {
    // Each interface key is replaced and linked back to libid at version 1.0.
    const std::u16string interface = u"Interface\\" + Braced(entry.iid());
    hive.DeleteTree(interface);
    hive.SetValue(interface, u"", std::u16string(entry.name));
    hive.SetValue(interface + u"\\TypeLib", u"", libid);
    hive.SetValue(interface + u"\\TypeLib", u"Version", std::u16string(u"1.0"));
  }
}

}  // namespace

com::HRESULT RegisterServer(const std::filesystem::path& module) {
  try {
    RegistryHive hive = RegistryHive::Change(registry::Hive::ClassesRoot);
    const std::u16string path = com::Utf8ToUtf16(module.string());
    for (const ClassInfo& info : ClassTable()) {
      // Entries without a create function get no keys here, but UnregisterServer still deletes
      // theirs.
      if (info.create) RegisterClass(hive, info, path);
    }
    RegisterTypeLibrary(hive, path);
    hive.Commit();
    return com::S_OK;
  } catch (const std::exception&) {
    return com::SELFREG_E_CLASS;
  }
}

com::HRESULT UnregisterServer() {
  try {
    RegistryHive hive = RegistryHive::Change(registry::Hive::ClassesRoot);
    for (const ClassInfo& info : ClassTable()) {
      const std::u16string independent(info.progId);
      hive.DeleteTree(independent + u".1");
      hive.DeleteTree(independent);
      hive.DeleteTree(u"CLSID\\" + Braced(info.clsid));
    }
    hive.DeleteTree(u"TypeLib\\" + Braced(TypeLibraryId()));
    for (const InterfaceEntry& entry : kInterfaces) {
      hive.DeleteTree(u"Interface\\" + Braced(entry.iid()));
    }
    hive.Commit();
    return com::S_OK;
  } catch (const std::exception&) {
    return com::SELFREG_E_CLASS;
  }
}

}  // namespace Sendora
