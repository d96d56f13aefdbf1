#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "control/AddFilesDialogs.h"
#include "control/ControlEvents.h"
#include "control/FolderNavigator.h"
#include "control/IControlHost.h"
#include "control/IControlSite.h"
#include "control/INavigatorLink.h"
#include "control/IParentLink.h"
#include "control/ISendora3.h"
#include "control/ModuleReference.h"
#include "control/PaneCommands.h"
#include "control/PropertyRecord.h"
#include "control/WindowProgressView.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/MemberList.h"
#include "platform/com/ObjectSafety.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/PropertyBagStream.h"
#include "platform/dispatch/Dispatcher.h"
#include "selection/SelectionHost.h"
#include "selection/UploadList.h"
#include "upload/UploadControl.h"
#include "upload/UploadController.h"

namespace Sendora {

// The main control object: its property record, reachable through typed operations, by
// DISPID and by name, and loaded from the page's parameters; its methods, its events, its
// upload list and its uploads.
class Sendora3 final
    : public com::Object<ISendora3, com::IPersistPropertyBag, com::IPersistStream,
                         com::IConnectionPointContainer, com::IObjectSafety, com::IMemberList,
                         IEmbeddedControl, ICallPreview, IFolderNavigatorHost, IParentLink>,
      public upload::UploadControl,
      public selection::SelectionHost,
      private INavigationView {
 public:
  struct Extent {
    std::uint32_t cx = 0;
    std::uint32_t cy = 0;
  };

  // `facts` is where the dimension limits read image sizes; null reads the item records.
  // `window` is the dispatcher of the window thread; null takes the thread's current one.
  // How the module makes the control's window inside a host's window, set once when the
  // module is loaded: the control library itself draws nothing. The window attaches itself
  // to the control (AttachWindow) and detaches when it goes.
  struct WindowMaker {
    QWidget* (*make)(Sendora3& control, QWidget* parent) = nullptr;
    void (*destroy)(QWidget* window) = nullptr;
  };
  static void SetWindowMaker(WindowMaker maker);

  explicit Sendora3(selection::IImageFacts* facts = nullptr,
                    dispatch::Dispatcher* window = nullptr);
  ~Sendora3() override;

  // ISendora3
  com::HRESULT GetText(PropertyId id, com::Bstr* value) override;
  com::HRESULT PutText(PropertyId id, const com::Bstr& value) override;
  com::HRESULT GetInteger(PropertyId id, std::int32_t* value) override;
  com::HRESULT PutInteger(PropertyId id, std::int32_t value) override;
  com::HRESULT GetBoolean(PropertyId id, com::VariantBool* value) override;
  com::HRESULT PutBoolean(PropertyId id, com::VariantBool value) override;

  // IDispatch: properties, then the methods 601-613.
  com::HRESULT GetIDsOfNames(std::span<const std::u16string_view> names,
                             std::span<com::DISPID> ids) override;
  com::HRESULT Invoke(com::DISPID id, std::uint16_t flags, std::span<com::Variant> args,
                      com::Variant* result, com::ExceptionInfo* exception) override;

  // IMemberList: the properties in slot order, the methods, then the events.
  com::HRESULT GetMembers(std::vector<com::MemberDescription>* members) override;
  static std::vector<com::MemberDescription> ScriptMembers();

  // IEmbeddedControl. The site stands in for SetHost where the host holds the control
  // through the module only.
  com::HRESULT SetSite(IControlSite* site) override;
  com::HRESULT Activate() override;
  QWidget* GetWindow() override { return embedded_window_; }
  com::HRESULT GetEventInterface(com::Guid* iid) override;

  // ICallPreview: Send and SendItem raise BeforeUpload when they would start an upload.
  com::HRESULT WillRaise(com::DISPID method, std::span<const com::Variant> args, com::DISPID event,
                         bool* raises) override;

  // IPersistPropertyBag: parameters are applied in their fixed order through each
  // property's put; a value that does not convert to the property's type is skipped.
  com::HRESULT InitNew() override { return com::S_OK; }
  com::HRESULT Load(const com::PropertyBag& bag) override;
  com::HRESULT Save(com::PropertyBag& bag) override;

  // IPersistStream: the same entries as the property bag. A stream that does not hold
  // them changes nothing.
  com::HRESULT Load(com::IStream& stream) override;
  com::HRESULT Save(com::IStream& stream) override;

  // IConnectionPointContainer: _ISendora3Events.
  com::HRESULT FindConnectionPoint(const com::Guid& iid, com::IConnectionPoint** point) override;

  // IObjectSafety: safe for untrusted callers and data; the options change no behaviour.
  com::HRESULT GetInterfaceSafetyOptions(const com::Guid& iid, std::uint32_t* supported,
                                         std::uint32_t* enabled) override;
  com::HRESULT SetInterfaceSafetyOptions(const com::Guid& iid, std::uint32_t mask,
                                         std::uint32_t options) override;

  // IFolderNavigatorHost: the folder combo of the page that carries the same navigator name.
  std::u16string GetNavigatorName() override;
  void LinkNavigator(IAdditionalFolderNavigator* navigator) override;
  void UnlinkNavigator(IAdditionalFolderNavigator* navigator) override;
  bool IsNavigationRefused() override { return navigator_->IsRefused(); }
  com::HRESULT NavigateTo(const selection::ItemPathInfo& location) override;
  // The first step of the deferred initialisation: when AdditionalFolderNavigator is not
  // empty, links with the page's folder combo of that name.
  void LinkAdditionalNavigator();

  // IParentLink: the upload list's files for the page's thumbnail controls.
  com::HRESULT GetItemByGuid(const com::Bstr& guid,
                             std::shared_ptr<selection::PaneItem>* item) override;
  com::HRESULT GetItemByIndex(std::int32_t index,
                              std::shared_ptr<selection::PaneItem>* item) override;

  // What the rest of the program reads settings from.
  PropertyRecord& Properties() { return properties_; }
  const PropertyRecord& Properties() const { return properties_; }
  Extent ControlExtent() const { return extent_; }

  // Not owned; may be null (no message boxes, no page).
  void SetHost(IControlHost* host) { host_ = host; }
  // The control's window from its creation to its destruction; null detaches it. Not owned.
  void AttachWindow(IAttachedWindow* window);
  IAttachedWindow* Window() const { return window_; }
  ControlEvents& Events() { return events_; }
  selection::UploadList& UploadList() { return list_; }
  // The current folder and the ways of changing it.
  FolderNavigator& Navigator() { return *navigator_; }
  // What the visitor and script do with the panes' files.
  PaneCommands& Commands() { return commands_; }
  // The Send, SendItem, Stop and AddField side, on the window dispatcher.
  upload::UploadController& Uploads();
  // The end of the deferred initialisation: InitComplete, then the first
  // UploadFileCountChange.
  void FinishInitialization();

  // selection::SelectionHost
  std::int32_t GetIntegerProperty(std::u16string_view name) override;
  std::u16string GetTextProperty(std::u16string_view name) override;

  // upload::UploadControl: typed reads of the record, no names.
  upload::UploadSettings ReadUploadSettings() override;

  // upload::UploadControl and selection::SelectionHost
  upload::UploadEvents& GetUploadEvents() override { return events_; }
  upload::BusyState GetBusyState() override { return busy_; }
  // One state for both sides: the upload engine's and the folder pane's. The window learns
  // when filling the folder pane starts and ends.
  void SetBusyState(upload::BusyState state) override;
  void OnItemUploaded(upload::ItemHolder& item) override;
  void ShowMessage(std::u16string_view text) override;
  std::optional<net::Credentials> AskLogin(const upload::LoginPrompt& prompt) override;
  upload::HostPage* GetHostPage() override;
  dispatch::Dispatcher& GetWindowDispatcher() override;
  upload::UploadProgressView* GetProgressView() override;
  void UploadListChanged() override;
  void FireLimitProgress(std::int32_t progressValue, std::int32_t valueMax, std::int32_t value,
                         std::u16string_view statusText) override;
  void FireUploadFileCountChange() override { events_.FireUploadFileCountChange(); }
  void FireSelectionChange() override { events_.FireSelectionChange(); }
  void ShowMessageBox(std::u16string_view text) override;

 private:
  com::HRESULT InvokeMethod(com::DISPID id, std::span<com::Variant> args, com::Variant* result);
  void DestroyEmbeddedWindow();
  // INavigationView: each new folder goes to the linked navigator.
  void OnNavigated(const selection::ItemPathInfo& location) override;
  void OnDeviceChanged(bool) override {}

  PropertyRecord properties_;
  Extent extent_;
  ControlEvents events_;
  selection::UploadList list_;
  IControlHost* host_ = nullptr;
  IAttachedWindow* window_ = nullptr;
  // What the uploads show their progress on while the window is attached.
  std::optional<WindowProgressView> progress_view_;
  com::ComPtr<IControlSite> site_;
  // The window made in the site's container window by Activate; owned.
  QWidget* embedded_window_ = nullptr;
  upload::BusyState busy_ = upload::BusyIdle;
  com::ObjectSafetyOptions safety_;
  // The thread's dispatcher when the control was made; otherwise one of its own.
  dispatch::Dispatcher* dispatcher_;
  std::unique_ptr<dispatch::Dispatcher> own_dispatcher_;
  std::unique_ptr<upload::UploadController> uploads_;
  std::unique_ptr<FolderNavigator> navigator_;
  // The linked folder combo; it holds a reference to this control until the link ends.
  IAdditionalFolderNavigator* linked_navigator_ = nullptr;
  AddFilesDialogs dialogs_;
  PaneCommands commands_{*this};
  ModuleReference module_;
};

}  // namespace Sendora
