#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/ColorParsing.h"
#include "control/CompanionControl.h"
#include "control/FolderComboList.h"
#include "control/INavigatorLink.h"

namespace Sendora {

// The folder drop-down companion's scripting interface.
class ISendora3Combo : public com::IDispatch {
 public:
  using Base = com::IDispatch;
  static const com::Guid& Iid();

  // DISPID 2 is not used.
  enum Member : com::DISPID {
    kBackgroundColor = 1,
    kPadding = 3,
    kAdditionalFolderNavigator = 4,
  };

 protected:
  ~ISendora3Combo() = default;
};

// The combo's window as the control drives it: the drop-down list and what surrounds it.
class IFolderComboWindow {
 public:
  // Replaces the list's entries; `selected` is -1 for none.
  virtual void SetEntries(const std::vector<FolderComboEntry>& entries, int selected) = 0;
  // Padding changed: the list moves.
  virtual void ApplyLayout() = 0;
  // BackgroundColor changed.
  virtual void Repaint() = 0;

 protected:
  ~IFolderComboWindow() = default;
};

// The folder drop-down companion: its colour, its padding and the navigator name under which
// it links with the main control of the page whose AdditionalFolderNavigator holds the same
// text. Linked, it shows that control's current folder and, when the visitor picks another
// one from the list, moves the control there. A negative Padding and a null navigator name
// are the only writes that fail.
class Sendora3Combo final
    : public CompanionControl<Sendora3Combo, ISendora3Combo, IAdditionalFolderNavigator> {
 public:
  Sendora3Combo();
  ~Sendora3Combo() override;

  static std::vector<com::MemberDescription> ScriptMembers();
  // _ISendora3ComboEvents: no events, but pages and hosts may connect to it.
  static const com::Guid& EventsIid();
  ColorValue BackgroundColor() const { return background_; }
  std::int32_t Padding() const { return padding_; }

  // IAdditionalFolderNavigator
  std::u16string GetNavigatorName() override { return navigator_; }
  void SetNavigatorHost(IFolderNavigatorHost* host) override;
  void ShowLocation(const selection::ItemPathInfo& location) override;

  // The window from its creation to its destruction; null detaches it. Not owned.
  void AttachWindow(IFolderComboWindow* window);
  // What the window reports of the visitor's doing.
  // The list is about to drop down.
  void OnDropDown();
  // The visitor chose the entry at `index` (-1: none).
  void OnChoose(int index);
  // The list closed with the entry at `selected` chosen (-1: none).
  void OnCloseUp(int selected);

  const std::optional<selection::ItemPathInfo>& CurrentLocation() const { return current_; }

 private:
  com::HRESULT Put(com::DISPID id, const com::Variant& value) override;
  com::Variant Get(com::DISPID id) const override;
  // Before the window is made: joins the link with the main control of the page that carries
  // the same navigator name. After it is gone: leaves the link.
  void OnWindowCreating() override;
  void OnWindowDestroyed() override;
  // Whether the linked control refuses to move now.
  bool Refused();
  const selection::ItemPathInfo* EntryLocation(int index) const;

  ColorValue background_ = 0xF9DAC3;
  std::int32_t padding_ = 5;
  std::u16string navigator_ = u"Sendora";

  com::ComPtr<IFolderNavigatorHost> host_;
  IFolderComboWindow* window_ = nullptr;
  std::optional<selection::ItemPathInfo> current_;
  // The location the full list was last built for.
  std::optional<selection::ItemPathInfo> built_for_;
  std::vector<FolderComboEntry> entries_;
};

}  // namespace Sendora
