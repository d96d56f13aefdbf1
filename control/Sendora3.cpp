/*
 * Implements the scriptable upload control. It keeps its settings in a property record and answers
 * dispatch calls by looking names and ids up in the property and method tables. Uploads go to an
 * upload controller, and folder changes go to a folder navigator. The constructor settles a
 * dispatcher before the navigator is made, and the destructor takes down the window, the navigator
 * and then the uploads. A site, an embedded window and a host supply message boxes, login prompts
 * and the page. An additional navigator found on the page can be linked to follow navigation, and
 * persistence goes through property bags, directly or via streams.
 */
#include "control/Sendora3.h"

#include <algorithm>
#include <iterator>

#include "control/MethodTable.h"
#include "control/UploadItems.h"
#include "platform/dispatch/HeadlessDispatcher.h"

namespace Sendora {
namespace {

using com::HRESULT;

// The first ten colours in slot order answer a null result with E_INVALIDARG.
HRESULT NullResultError(const PropertyInfo& info) {
  return info.kind == PropertyKind::Color && info.slot < 10 ? com::E_INVALIDARG : com::E_POINTER;
}

// The variant type a property's value travels as; VT_EMPTY for the collection.
com::VarType ExchangeType(PropertyKind kind) {
  // Every kind not listed, such as read-only text, colours and enumerations, travels as text.
  switch (kind) {
    case PropertyKind::Integer:
    case PropertyKind::ReadOnlyInteger:
      return com::VT_I4;
    case PropertyKind::Boolean:
      return com::VT_BOOL;
    case PropertyKind::Collection:
      return com::VT_EMPTY;
    default:
      return com::VT_BSTR;
  }
}

// The property, when it travels as `type`; null for another type or no property.
const PropertyInfo* Exchanged(PropertyId id, com::VarType type) {
  // The typed accessors below use this to reject a property of another kind. For example,
  // GetInteger on a Boolean property finds null here and returns DISP_E_TYPEMISMATCH.
  const PropertyInfo* info = FindProperty(static_cast<com::DISPID>(id));
  return info && ExchangeType(info->kind) == type ? info : nullptr;
}

// Text arguments of methods: null and missing arguments are the null text.
com::HRESULT TextArgument(const com::Variant& arg, com::Bstr& text) {
  // Any other argument is converted to text, so a number such as 5 becomes "5". A failed
  // conversion's HRESULT is returned unchanged, and text is then left as it was.
  if (arg.IsEmpty() || arg.Type() == com::VT_NULL) {
    text = com::Bstr();
    return com::S_OK;
  }
  com::Variant converted;
  if (const HRESULT hr = arg.ChangeType(com::VT_BSTR, converted); com::Failed(hr)) return hr;
  text = converted.String();
  return com::S_OK;
}

// A text property and the field of an upload's texts it fills.
template <typename Texts>
struct TextField {
  PropertyId id;
  // A pointer to member, so one table row names the property and the field it fills.
  std::u16string Texts::*field;
};

// Adding a progress text takes one row here; ReadTexts copies each row in table order.
constexpr TextField<upload::ProgressTexts> kProgressTexts[] = {
    {PropertyId::ProgressDialogPreparingDataText, &upload::ProgressTexts::preparingData},
    {PropertyId::ProgressDialogWaitingForResponseFromServerText,
     &upload::ProgressTexts::waitingForResponse},
    {PropertyId::ProgressDialogSentText, &upload::ProgressTexts::sent},
    {PropertyId::ProgressDialogWaitingForRetryText, &upload::ProgressTexts::waitingForRetry},
    {PropertyId::ProgressDialogEstimatedTimeText, &upload::ProgressTexts::estimatedTime},
};

constexpr TextField<upload::FailureTexts> kFailureTexts[] = {
    {PropertyId::MessageUploadCancelledText, &upload::FailureTexts::cancelled},
    {PropertyId::MessageNoInternetSessionWasEstablishedText,
     &upload::FailureTexts::noInternetSession},
    {PropertyId::MessageCannotConnectToInternetText, &upload::FailureTexts::cannotConnect},
    {PropertyId::MessageServerNotFoundText, &upload::FailureTexts::serverNotFound},
    {PropertyId::MessageUploadFailedText, &upload::FailureTexts::uploadFailed},
    {PropertyId::MessageUserSpecifiedTimeoutHasExpiredText, &upload::FailureTexts::timeOutExpired},
    {PropertyId::MessageRedirectText, &upload::FailureTexts::redirect},
    {PropertyId::MessageUnexpectedErrorText, &upload::FailureTexts::unexpected},
};

template <typename Texts, std::size_t N>
void ReadTexts(const PropertyRecord& properties, const TextField<Texts> (&fields)[N],
               Texts& texts) {
  // Assigns each row's property text to the member that the row's pointer names.
  for (const auto& [id, field] : fields) texts.*field = properties.Text(id);
}

}  // namespace

// The dispatcher is the given window's, else the current one, else a headless one the control
// owns.
Sendora3::Sendora3(selection::IImageFacts* facts, dispatch::Dispatcher* window)
    : list_(*this, facts),
      dispatcher_(window ? window : dispatch::Dispatcher::Current()),
      dialogs_(*this, list_) {
  if (!dispatcher_) {
    own_dispatcher_ = std::make_unique<dispatch::HeadlessDispatcher>();
    dispatcher_ = own_dispatcher_.get();
  }
  // Made only after dispatcher_ is settled, because the navigator is given *dispatcher_.
  navigator_ = std::make_unique<FolderNavigator>(*this, list_, *dispatcher_);
  // Lets the property record report on the upload list; the destructor unhooks it last.
  properties_.SetUploadListSummary(&list_);
  // Made at once: it empties the upload temp folder of earlier runs.
  uploads_ = std::make_unique<upload::UploadController>(*this);
}

// The embedded window goes first, then the attached window and its progress view. The navigator
// follows, and uploads are shut down before they are released.
Sendora3::~Sendora3() {
  DestroyEmbeddedWindow();
  AttachWindow(nullptr);
  navigator_.reset();
  if (uploads_) uploads_->Shutdown();
  uploads_.reset();
  properties_.SetUploadListSummary(nullptr);
}

upload::UploadController& Sendora3::Uploads() {
  return *uploads_;
}

void Sendora3::FinishInitialization() {
  // The event fires before the list is marked initialised, and CountChanged comes only after
  // SetInitialized(true).
  events_.FireInitComplete();
  list_.SetInitialized(true);
  list_.CountChanged();
}

std::int32_t Sendora3::GetIntegerProperty(std::u16string_view name) {
  com::Variant number;
  // Any stored value is converted to a 32-bit integer; a value that cannot convert, such as text
  // "abc", yields 0.
  if (com::Failed(properties_.Get(name).ChangeType(com::VT_I4, number))) return 0;
  return number.I4();
}

std::u16string Sendora3::GetTextProperty(std::u16string_view name) {
  return properties_.GetText(name);
}

// Copies the current properties into one settings value, so later property changes do not affect
// it.
upload::UploadSettings Sendora3::ReadUploadSettings() {
  using P = PropertyId;
  const PropertyRecord& p = properties_;
  upload::UploadSettings settings;
  settings.action = p.Text(P::Action);
  settings.additionalFormName = p.Text(P::AdditionalFormName);
  settings.redirectUrl = p.Text(P::RedirectUrl);
  settings.filesPerPackage = p.Integer(P::FilesPerOnePackageCount);
  settings.autoRecoverMaxTries = p.Integer(P::AutoRecoverMaxTriesCount);
  settings.autoRecoverTimeOutMs = p.Integer(P::AutoRecoverTimeOut);
  // A negative TimeOut is clamped before the unsigned cast, so -5 becomes 0 instead of a huge
  // value.
  settings.timeOutMs = static_cast<std::uint32_t>(std::max(p.Integer(P::TimeOut), 0));
  settings.codePage = static_cast<std::uint32_t>(p.Integer(P::CodePage));
  settings.resumableUploadUrl = p.Text(P::ResumableUploadUrl);
  settings.resumableUploadMinFileSize = p.Integer(P::ResumableUploadMinFileSize);

  upload::PrepareSettings& prepare = settings.prepare;
  prepare.uploadSourceFile = p.Boolean(P::UploadSourceFile);
  struct ThumbnailIds {
    P fitMode, width, height, jpegQuality, copyExif;
  };
  constexpr ThumbnailIds kThumbnails[] = {
      {P::UploadThumbnail1FitMode, P::UploadThumbnail1Width, P::UploadThumbnail1Height,
       P::UploadThumbnail1JpegQuality, P::UploadThumbnail1CopyExif},
      {P::UploadThumbnail2FitMode, P::UploadThumbnail2Width, P::UploadThumbnail2Height,
       P::UploadThumbnail2JpegQuality, P::UploadThumbnail2CopyExif},
      {P::UploadThumbnail3FitMode, P::UploadThumbnail3Width, P::UploadThumbnail3Height,
       P::UploadThumbnail3JpegQuality, P::UploadThumbnail3CopyExif},
  };
  // Row n fills prepare.thumbnails[n], so Thumbnail1 through Thumbnail3 land in slots 0 to 2.
  for (std::size_t n = 0; n < std::size(kThumbnails); ++n) {
    const ThumbnailIds& ids = kThumbnails[n];
    prepare.thumbnails[n] = {p.Enumeration<FitMode>(ids.fitMode), p.Integer(ids.width),
                             p.Integer(ids.height), p.Integer(ids.jpegQuality),
                             p.Boolean(ids.copyExif)};
  }
  for (const std::uint32_t id : p.HashAlgorithms()) {
    // Each stored id is cast straight to the hash algorithm enum, in the record's order.
    prepare.hashAlgorithms.push_back(static_cast<crypto::HashAlgorithm>(id));
  }
  prepare.exifFields = p.ExifFields();

  settings.silentMode = p.Boolean(P::SilentMode);
  settings.showDebugWindow = p.Boolean(P::ShowDebugWindow);
  settings.showUploadCompleteMessage = p.Boolean(P::ShowUploadCompleteMessage);
  settings.uncheckUploadedFiles = p.Boolean(P::UncheckUploadedFiles);
  settings.uploadCompleteText = p.Text(P::MessageUploadCompleteText);

  upload::ProgressTexts& progress = settings.progress;
  ReadTexts(p, kProgressTexts, progress);
  progress.sizeUnits = {p.Text(P::KilobytesText), p.Text(P::MegabytesText)};
  progress.durationUnits = {p.Text(P::HoursText), p.Text(P::MinutesText), p.Text(P::SecondsText)};

  ReadTexts(p, kFailureTexts, settings.failures);
  return settings;
}

// Lists properties first, then methods, then events. Read-only text, read-only integers and the
// collection are marked read-only, and property entries carry no argument count.
std::vector<com::MemberDescription> Sendora3::ScriptMembers() {
  std::vector<com::MemberDescription> members;
  for (const PropertyInfo& info : PropertyTable()) {
    const bool readOnly = info.kind == PropertyKind::ReadOnlyText ||
                          info.kind == PropertyKind::ReadOnlyInteger ||
                          info.kind == PropertyKind::Collection;
    members.push_back({std::u16string(info.name), static_cast<com::DISPID>(info.id),
                       readOnly ? com::MemberKind::ReadOnlyProperty : com::MemberKind::Property});
  }
  for (const MethodInfo& method : MethodTable()) {
    members.push_back({std::u16string(method.name), static_cast<com::DISPID>(method.id),
                       com::MemberKind::Method, static_cast<std::uint16_t>(method.arguments)});
  }
  for (const EventInfo& event : EventTable()) {
    members.push_back({std::u16string(event.name), static_cast<com::DISPID>(event.id),
                       com::MemberKind::Event, event.arguments});
  }
  return members;
}

HRESULT Sendora3::GetMembers(std::vector<com::MemberDescription>* members) {
  if (!members) return com::E_POINTER;
  *members = ScriptMembers();
  return com::S_OK;
}

namespace {
// One maker shared by every control; it stays default until SetWindowMaker is called, and Activate
// checks make before using it.
Sendora3::WindowMaker g_window_maker;
}

void Sendora3::SetWindowMaker(WindowMaker maker) {
  g_window_maker = maker;
}

void Sendora3::DestroyEmbeddedWindow() {
  // The member is cleared before destroy runs, so a call back into the control during destruction
  // sees no window.
  if (QWidget* window = std::exchange(embedded_window_, nullptr)) g_window_maker.destroy(window);
}

HRESULT Sendora3::SetSite(IControlSite* site) {
  // Off its page, the control's window goes with the page's window, and the link with it.
  if (!site) {
    // The link is undone on both sides: this stops being a view of the navigator, and the
    // navigator loses its host.
    DestroyEmbeddedWindow();
    if (IAdditionalFolderNavigator* linked = linked_navigator_) {
      UnlinkNavigator(linked);
      linked->SetNavigatorHost(nullptr);
    }
  }
  site_ = com::ComPtr<IControlSite>(site);
  return com::S_OK;
}

HRESULT Sendora3::Activate() {
  QWidget* container = site_ ? site_->GetContainerWindow() : nullptr;
  // With a container and a maker, the window is made once and reused on later calls. A null window
  // gives E_FAIL.
  if (container && g_window_maker.make) {
    // The window finishes the initialisation once it is shown.
    if (!embedded_window_) embedded_window_ = g_window_maker.make(*this, container);
    return embedded_window_ ? com::S_OK : com::E_FAIL;
  }
  // Without a container or a maker nothing will show a window, so initialisation finishes here.
  FinishInitialization();
  return com::S_OK;
}

// Only BeforeUpload is ever predicted. Send asks about all items, and SendItem asks about its
// index when exactly one argument converts to a 32-bit integer. Every other case reports false.
HRESULT Sendora3::WillRaise(com::DISPID method, std::span<const com::Variant> args,
                            com::DISPID event, bool* raises) {
  if (!raises) return com::E_POINTER;
  *raises = false;
  if (event != static_cast<com::DISPID>(EventId::BeforeUpload)) return com::S_OK;
  const std::vector<upload::ItemHolder*> items = list_.ItemRecords();
  if (method == static_cast<com::DISPID>(MethodId::Send)) {
    *raises = Uploads().WouldAskBeforeUpload(std::nullopt, items);
  } else if (method == static_cast<com::DISPID>(MethodId::SendItem) && args.size() == 1) {
    com::Variant index;
    if (com::Succeeded(args[0].ChangeType(com::VT_I4, index))) {
      *raises = Uploads().WouldAskBeforeUpload(index.I4(), items);
    }
  }
  return com::S_OK;
}

std::u16string Sendora3::GetNavigatorName() {
  return properties_.GetText(u"AdditionalFolderNavigator");
}

void Sendora3::LinkNavigator(IAdditionalFolderNavigator* navigator) {
  // Ignores null and the navigator already linked. Any earlier navigator is unlinked and loses its
  // host before the new one is linked.
  if (!navigator || navigator == linked_navigator_) return;
  if (IAdditionalFolderNavigator* before = linked_navigator_) {
    UnlinkNavigator(before);
    before->SetNavigatorHost(nullptr);
  }
  linked_navigator_ = navigator;
  navigator_->AddView(this);
  navigator->SetNavigatorHost(this);
  // A navigator linked after navigation has begun sees the current location at once.
  if (navigator_->Current()) navigator->ShowLocation(*navigator_->Current());
}

void Sendora3::UnlinkNavigator(IAdditionalFolderNavigator* navigator) {
  // Only the linked navigator can be unlinked; any other pointer is ignored.
  if (!navigator || navigator != linked_navigator_) return;
  linked_navigator_ = nullptr;
  navigator_->RemoveView(this);
}

HRESULT Sendora3::NavigateTo(const selection::ItemPathInfo& location) {
  const HRESULT hr = navigator_->Navigate(location);
  // Anything but S_OK, S_FALSE included, becomes E_FAIL.
  return hr == com::S_OK ? com::S_OK : com::E_FAIL;
}

void Sendora3::LinkAdditionalNavigator() {
  const std::u16string name = GetNavigatorName();
  // The first page object that is an additional navigator with the configured name is linked. An
  // empty name or no site links nothing.
  if (name.empty() || !site_) return;
  for (const com::ComPtr<com::IUnknown>& object : site_->GetPageObjects()) {
    const com::ComPtr<IAdditionalFolderNavigator> navigator =
        object.As<IAdditionalFolderNavigator>();
    if (navigator && navigator->GetNavigatorName() == name) {
      LinkNavigator(navigator.Get());
      return;
    }
  }
}

HRESULT Sendora3::GetItemByGuid(const com::Bstr& guid, std::shared_ptr<selection::PaneItem>* item) {
  if (guid.IsNull() || !item) return com::E_POINTER;
  // Linear search by guid. The caller gets shared ownership of the match, and no match gives
  // E_FAIL.
  for (selection::PaneItem* candidate : list_.Items()) {
    if (candidate->GetGuid() == guid.View()) {
      *item = std::static_pointer_cast<selection::PaneItem>(candidate->shared_from_this());
      return com::S_OK;
    }
  }
  return com::E_FAIL;
}

HRESULT Sendora3::GetItemByIndex(std::int32_t index, std::shared_ptr<selection::PaneItem>* item) {
  if (!item) return com::E_POINTER;
  *item = list_.ItemAt(index);
  // An index for which ItemAt gives null yields E_FAIL, with *item left null.
  return *item ? com::S_OK : com::E_FAIL;
}

void Sendora3::OnNavigated(const selection::ItemPathInfo& location) {
  if (linked_navigator_) linked_navigator_->ShowLocation(location);
}

HRESULT Sendora3::GetEventInterface(com::Guid* iid) {
  if (!iid) return com::E_POINTER;
  *iid = ControlEvents::Iid();
  return com::S_OK;
}

void Sendora3::OnItemUploaded(upload::ItemHolder& item) {
  list_.OnItemUploaded(item);
  // The list is updated before the host is told.
  if (host_) host_->OnItemUploaded(item);
}

void Sendora3::ShowMessage(std::u16string_view text) {
  ShowMessageBox(text);
}

// Asked whatever SilentMode says: without an answer the upload cannot go on, and a browser
// asks for a login the same way.
std::optional<net::Credentials> Sendora3::AskLogin(const upload::LoginPrompt& prompt) {
  // The attached window is asked first, then the host. With neither, no credentials come back.
  if (window_) return window_->AskLogin(prompt);
  if (host_) return host_->AskLogin(prompt);
  return std::nullopt;
}

void Sendora3::ShowMessageBox(std::u16string_view text) {
  // The caption comes from MessageBoxTitleText. The window is preferred over the host, and the
  // host over the site, and with none of them no message is shown.
  const std::u16string caption = properties_.GetText(u"MessageBoxTitleText");
  if (window_) {
    window_->ShowMessageBox(text, caption);
  } else if (host_) {
    host_->ShowMessageBox(text, caption);
  } else if (site_) {
    site_->ShowMessageBox(text, caption);
  }
}

void Sendora3::AttachWindow(IAttachedWindow* window) {
  // A window that goes (its parent may take it along) is no longer ours to destroy.
  if (!window) embedded_window_ = nullptr;
  window_ = window;
  if (window) {
    // The progress view is built around the new window, so it never outlives the window it draws
    // on.
    progress_view_.emplace(*window);
  } else {
    progress_view_.reset();
  }
  properties_.SetWindow(window);
  // The window's end ends the count reports until a new window has initialised.
  if (!window) list_.SetInitialized(false);
}

upload::UploadProgressView* Sendora3::GetProgressView() {
  return progress_view_ ? &*progress_view_ : nullptr;
}

void Sendora3::SetBusyState(upload::BusyState state) {
  // The window hears only when filling starts or stops; a change between two other states, or from
  // filling to filling, sends nothing.
  const bool wasFilling = busy_ == upload::BusyFillingPane;
  busy_ = state;
  const bool filling = state == upload::BusyFillingPane;
  if (window_ && filling != wasFilling) window_->OnFolderPaneFilling(filling);
}

void Sendora3::UploadListChanged() {
  if (window_) window_->OnUploadListChanged();
}

upload::HostPage* Sendora3::GetHostPage() {
  // A host's page takes precedence over the site's.
  if (host_) return host_->GetHostPage();
  return site_ ? site_->GetHostPage() : nullptr;
}

dispatch::Dispatcher& Sendora3::GetWindowDispatcher() {
  return *dispatcher_;
}

void Sendora3::FireLimitProgress(std::int32_t progressValue, std::int32_t valueMax,
                                 std::int32_t value, std::u16string_view statusText) {
  // Limit reports go out as ordinary progress events with the status "ERROR".
  events_.FireProgress(u"ERROR", progressValue, valueMax, value, statusText);
}

HRESULT Sendora3::FindConnectionPoint(const com::Guid& iid, com::IConnectionPoint** point) {
  if (!point) return com::E_POINTER;
  *point = nullptr;
  // Only the event interface has a connection point. Detach hands the caller the reference.
  if (iid != ControlEvents::Iid()) return com::CONNECT_E_NOCONNECTION;
  *point = events_.PointReference().Detach();
  return com::S_OK;
}

HRESULT Sendora3::GetInterfaceSafetyOptions(const com::Guid& iid, std::uint32_t* supported,
                                            std::uint32_t* enabled) {
  return safety_.Get(*static_cast<ISendora3*>(this), iid, supported, enabled);
}

HRESULT Sendora3::SetInterfaceSafetyOptions(const com::Guid& iid, std::uint32_t mask,
                                            std::uint32_t options) {
  return safety_.Set(*static_cast<ISendora3*>(this), iid, mask, options);
}

const com::Guid& ISendora3::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{4F32CABC-DA83-4A67-9912-A8D9784744A4}");
  return iid;
}

HRESULT Sendora3::GetText(PropertyId id, com::Bstr* value) {
  const PropertyInfo* info = Exchanged(id, com::VT_BSTR);
  // The type check comes before the null check, so the wrong kind gives DISP_E_TYPEMISMATCH even
  // with a null result pointer.
  if (!info) return com::DISP_E_TYPEMISMATCH;
  if (!value) return NullResultError(*info);
  *value = com::Bstr(properties_.GetText(id));
  return com::S_OK;
}

HRESULT Sendora3::PutText(PropertyId id, const com::Bstr& value) {
  if (!Exchanged(id, com::VT_BSTR)) return com::DISP_E_TYPEMISMATCH;
  properties_.PutText(id, value);
  return com::S_OK;
}

HRESULT Sendora3::GetInteger(PropertyId id, std::int32_t* value) {
  const PropertyInfo* info = Exchanged(id, com::VT_I4);
  if (!info) return com::DISP_E_TYPEMISMATCH;
  if (!value) return NullResultError(*info);
  *value = properties_.GetInteger(id);
  return com::S_OK;
}

HRESULT Sendora3::PutInteger(PropertyId id, std::int32_t value) {
  if (!Exchanged(id, com::VT_I4)) return com::DISP_E_TYPEMISMATCH;
  properties_.PutInteger(id, value);
  return com::S_OK;
}

HRESULT Sendora3::GetBoolean(PropertyId id, com::VariantBool* value) {
  const PropertyInfo* info = Exchanged(id, com::VT_BOOL);
  if (!info) return com::DISP_E_TYPEMISMATCH;
  if (!value) return NullResultError(*info);
  *value = properties_.GetBoolean(id);
  return com::S_OK;
}

HRESULT Sendora3::PutBoolean(PropertyId id, com::VariantBool value) {
  if (!Exchanged(id, com::VT_BOOL)) return com::DISP_E_TYPEMISMATCH;
  properties_.PutBoolean(id, value);
  return com::S_OK;
}

HRESULT Sendora3::GetIDsOfNames(std::span<const std::u16string_view> names,
                                std::span<com::DISPID> ids) {
  // For example, names {"Send", "x"} give the Send id and DISPID_UNKNOWN, and DISP_E_UNKNOWNNAME
  // is returned although the first name resolved.
  if (names.size() != ids.size()) return com::E_INVALIDARG;
  if (names.empty()) return com::S_OK;
  HRESULT hr = com::S_OK;
  // Properties are searched before methods, so a property hides a method of the same name.
  if (const PropertyInfo* info = FindProperty(names[0])) {
    ids[0] = static_cast<com::DISPID>(info->id);
  } else if (const MethodInfo* method = FindMethod(names[0])) {
    ids[0] = static_cast<com::DISPID>(method->id);
  } else {
    ids[0] = com::DISPID_UNKNOWN;
    hr = com::DISP_E_UNKNOWNNAME;
  }
  // Properties have no named arguments.
  for (std::size_t i = 1; i < names.size(); ++i) {
    ids[i] = com::DISPID_UNKNOWN;
    hr = com::DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT Sendora3::Invoke(com::DISPID dispid, std::uint16_t flags, std::span<com::Variant> args,
                         com::Variant* result, com::ExceptionInfo*) {
  // Methods are checked first, and a method reached without DISPATCH_METHOD, for example as a
  // property get, is not found.
  if (FindMethod(dispid)) {
    if (!(flags & com::DISPATCH_METHOD)) return com::DISP_E_MEMBERNOTFOUND;
    return InvokeMethod(dispid, args, result);
  }
  const PropertyInfo* info = FindProperty(dispid);
  if (!info) return com::DISP_E_MEMBERNOTFOUND;
  const PropertyId id = info->id;

  // A put takes exactly one argument and converts it to the property's exchange type. The
  // collection cannot be written.
  if (flags & (com::DISPATCH_PROPERTYPUT | com::DISPATCH_PROPERTYPUTREF)) {
    if (info->kind == PropertyKind::Collection) return com::DISP_E_MEMBERNOTFOUND;
    if (args.size() != 1) return com::DISP_E_BADPARAMCOUNT;
    const com::VarType type = ExchangeType(info->kind);
    com::Variant value;
    if (args[0].Type() == com::VT_NULL && type == com::VT_BSTR) {
      // Script's null is the null string, which each text, colour and enumeration property
      // stores as its own null value; numbers and booleans have none.
      value = com::Variant(com::Bstr());
    } else if (const HRESULT hr = args[0].ChangeType(type, value); com::Failed(hr)) {
      return hr;
    }
    properties_.Put(id, value);
    return com::S_OK;
  }

  // A get takes no arguments, and a null result pointer still succeeds.
  if (!(flags & com::DISPATCH_PROPERTYGET)) return com::DISP_E_MEMBERNOTFOUND;
  if (!args.empty()) return com::DISP_E_BADPARAMCOUNT;
  if (info->kind == PropertyKind::Collection) {
    // A new collection on every read; each shows the list as it is when used.
    auto items = com::MakeObject<UploadItems>(com::ComPtr<Sendora3>(this));
    if (result) *result = com::Variant(com::ComPtr<com::IDispatch>(items.Get()));
    return com::S_OK;
  }
  com::Variant value = properties_.Get(id);
  if (result) *result = std::move(value);
  return com::S_OK;
}

HRESULT Sendora3::InvokeMethod(com::DISPID dispid, std::span<com::Variant> args,
                               com::Variant* result) {
  // Must only be reached with a method's dispid, because FindMethod's result is dereferenced
  // without a check; Invoke checks it first.
  const MethodInfo& method = *FindMethod(dispid);
  // Argument counts must match exactly, so optional arguments are not supported.
  if (args.size() != method.arguments) return com::DISP_E_BADPARAMCOUNT;
  switch (method.id) {
    case MethodId::Stop:
      uploads_->Stop();
      return com::S_OK;
    case MethodId::SelectAll:
    case MethodId::DeselectAll:
      list_.SelectAll(method.id == MethodId::SelectAll);
      return com::S_OK;
    case MethodId::Send: {
      const std::vector<upload::ItemHolder*> items = list_.ItemRecords();
      Uploads().Send(items);
      return com::S_OK;
    }
    case MethodId::SendItem: {
      com::Variant index;
      // A SendItem argument that cannot become a 32-bit integer fails with the conversion's
      // HRESULT before anything is sent.
      if (const HRESULT hr = args[0].ChangeType(com::VT_I4, index); com::Failed(hr)) return hr;
      const std::vector<upload::ItemHolder*> items = list_.ItemRecords();
      Uploads().SendItem(index.I4(), items);
      return com::S_OK;
    }
    case MethodId::AddField: {
      com::Bstr name;
      com::Bstr value;
      if (const HRESULT hr = TextArgument(args[0], name); com::Failed(hr)) return hr;
      if (const HRESULT hr = TextArgument(args[1], value); com::Failed(hr)) return hr;
      return Uploads().AddField(name, value);
    }
    case MethodId::Refresh:
      navigator_->Refresh();
      return com::S_OK;
    case MethodId::GoToFolder:
    case MethodId::CanGoToFolder: {
      com::Bstr text;
      if (const HRESULT hr = TextArgument(args[0], text); com::Failed(hr)) return hr;
      bool done = false;
      HRESULT hr = com::S_OK;
      if (method.id == MethodId::GoToFolder) {
        hr = navigator_->GoToFolder(text, &done);
      } else {
        done = navigator_->CanGoToFolder(text);
        // The script receives the same answer twice: true with S_OK, or false with S_FALSE.
        hr = done ? com::S_OK : com::S_FALSE;
      }
      if (result) *result = com::Variant(done);
      return hr;
    }
    case MethodId::GoToParentFolder:
    case MethodId::GoToPreviousFolder: {
      // These methods and AddFiles/AddFolders require a result slot; without one nothing is done.
      if (!result) return com::E_POINTER;
      bool done = false;
      const HRESULT hr = method.id == MethodId::GoToParentFolder
                             ? navigator_->GoToParentFolder(&done)
                             : navigator_->GoToPreviousFolder(&done);
      *result = com::Variant(done);
      return hr;
    }
    case MethodId::AddFiles:
    case MethodId::AddFolders: {
      if (!result) return com::E_POINTER;
      const std::int32_t chosen = method.id == MethodId::AddFiles ? dialogs_.AddFiles(window_)
                                                                  : dialogs_.AddFolders(window_);
      *result = com::Variant(chosen > 0);
      // For example, 3 chosen items give true with S_OK, and a cancelled dialog giving 0 returns
      // false with S_FALSE.
      return chosen > 0 ? com::S_OK : com::S_FALSE;
    }
    default:
      // Reached by any table method without a case above.
      return com::E_NOTIMPL;
  }
}

HRESULT Sendora3::Load(const com::PropertyBag& bag) {
  // Properties are read in parameter order, and the collection is skipped because its exchange
  // type is empty. A missing or unconvertible value leaves that property as it was.
  for (const PropertyInfo* info : ParameterOrder()) {
    const com::VarType type = ExchangeType(info->kind);
    if (type == com::VT_EMPTY) continue;
    com::Variant value;
    if (com::Succeeded(bag.Read(info->name, type, value))) properties_.Put(info->id, value);
  }
  com::Variant size;
  // The extent is read as unsigned values; each missing key keeps the current width or height.
  if (com::Succeeded(bag.Read(u"_cx", com::VT_UI4, size))) extent_.cx = size.UI4();
  if (com::Succeeded(bag.Read(u"_cy", com::VT_UI4, size))) extent_.cy = size.UI4();
  return com::S_OK;
}

HRESULT Sendora3::Save(com::PropertyBag& bag) {
  // Writes every property but the collection in parameter order, then the extent, so Load can read
  // the same names back.
  for (const PropertyInfo* info : ParameterOrder()) {
    if (info->kind == PropertyKind::Collection) continue;
    bag.Write(info->name, properties_.Get(info->id));
  }
  bag.Write(u"_cx", com::Variant(extent_.cx));
  bag.Write(u"_cy", com::Variant(extent_.cy));
  return com::S_OK;
}

HRESULT Sendora3::Load(com::IStream& stream) {
  com::PropertyBag bag;
  // A stream that fails to parse returns its error, and no property changes.
  if (const HRESULT hr = com::LoadPropertyBag(stream, bag); com::Failed(hr)) return hr;
  return Load(bag);
}

HRESULT Sendora3::Save(com::IStream& stream) {
  com::PropertyBag bag;
  if (const HRESULT hr = Save(bag); com::Failed(hr)) return hr;
  // A failed Save(bag) returns early, so a partial bag is never written to the stream.
  return com::SavePropertyBag(bag, stream);
}

}  // namespace Sendora
