/*
 * Exposes one upload-list entry to script through a dispatch interface. Invoke checks the member
 * id and call kind, converts any argument, and routes to the typed getters and setters. Those read
 * or change the shared PaneItem at the moment of the call, and ask the owning control's upload
 * list about focus, selection and rotation limits. A failing call first records error info, as
 * NotInitialized does, and Invoke then takes that record and hands it back as exception info. The
 * getters and setters fail with E_FAIL when the object was made without an item.
 */
#include "control/UploadItem.h"

#include "control/DispatchNames.h"
#include "platform/com/ErrorInfo.h"

namespace Sendora {
namespace {

// The members given no kind are exactly the four that Invoke accepts a property put for: Focused,
// Selected, Description and Angle.
constexpr DispatchName kNames[] = {
    {u"FileName", IUploadItem::kFileName, com::MemberKind::ReadOnlyProperty},
    {u"Width", IUploadItem::kWidth, com::MemberKind::ReadOnlyProperty},
    {u"Height", IUploadItem::kHeight, com::MemberKind::ReadOnlyProperty},
    {u"HorizontalResolution", IUploadItem::kHorizontalResolution,
     com::MemberKind::ReadOnlyProperty},
    {u"VerticalResolution", IUploadItem::kVerticalResolution, com::MemberKind::ReadOnlyProperty},
    {u"FileSize", IUploadItem::kFileSize, com::MemberKind::ReadOnlyProperty},
    {u"FileFormat", IUploadItem::kFileFormat, com::MemberKind::ReadOnlyProperty},
    {u"Focused", IUploadItem::kFocused},
    {u"Selected", IUploadItem::kSelected},
    {u"Description", IUploadItem::kDescription},
    {u"Guid", IUploadItem::kGuid, com::MemberKind::ReadOnlyProperty},
    {u"Type", IUploadItem::kType, com::MemberKind::ReadOnlyProperty},
    {u"Angle", IUploadItem::kAngle},
};

constexpr std::u16string_view kNotInitialized = u"The item is not initialized.";

}  // namespace

const com::Guid& IUploadItem::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{5A0C7E21-8D3F-4B96-9E14-6F2B8C07D3A5}");
  return iid;
}

// Stores source, text and interface id as the thread's error info; Invoke later takes it and turns
// it into exception info.
com::HRESULT UploadItem::NotInitialized() {
  com::SetErrorInfo({u"UploadItem", std::u16string(kNotInitialized), IUploadItem::Iid()});
  return com::E_FAIL;
}

com::HRESULT UploadItem::GetText(Member member, com::Bstr* value) {
  // The item check comes before the pointer check, so an uninitialized object reports E_FAIL even
  // when value is null.
  if (!item_) return NotInitialized();
  if (!value) return com::E_POINTER;
  switch (member) {
    case kFileName:
      *value = com::Bstr(item_->GetFileName());
      return com::S_OK;
    case kDescription:
      *value = com::Bstr(item_->GetDescription());
      return com::S_OK;
    case kGuid:
      *value = com::Bstr(item_->GetGuid());
      return com::S_OK;
    case kType:
      *value = com::Bstr(item_->Record().GetTypeText());
      return com::S_OK;
    default:
      return com::DISP_E_MEMBERNOTFOUND;
  }
}

com::HRESULT UploadItem::GetInteger(Member member, std::int32_t* value) {
  if (!item_) return NotInitialized();
  if (!value) return com::E_POINTER;
  switch (member) {
    case kWidth:
      *value = item_->Record().GetOriginalImageWidth();
      return com::S_OK;
    case kHeight:
      *value = item_->Record().GetOriginalImageHeight();
      return com::S_OK;
    case kHorizontalResolution:
      *value = item_->Record().GetOriginalImageHorizontalResolution();
      return com::S_OK;
    case kVerticalResolution:
      *value = item_->Record().GetOriginalImageVerticalResolution();
      return com::S_OK;
    // Example: 5,000,000,000 bytes gives 705,032,704 and 3,000,000,000 gives -1,294,967,296 after
    // the signed cast; -1 means the record has no file facts.
    case kFileSize:
      // The low 32 bits, as the property always gave them.
      *value =
          item_->Record().HasFileFacts()
              ? static_cast<std::int32_t>(static_cast<std::uint32_t>(item_->Record().GetFileSize()))
              : -1;
      return com::S_OK;
    case kFileFormat:
      *value = item_->Record().GetFileFormat();
      return com::S_OK;
    case kAngle:
      *value = item_->GetAngle();
      return com::S_OK;
    default:
      return com::DISP_E_MEMBERNOTFOUND;
  }
}

com::HRESULT UploadItem::GetBoolean(Member member, com::VariantBool* value) {
  if (!item_) return NotInitialized();
  if (!value) return com::E_POINTER;
  // An item outside the control's panes is neither focused nor selected.
  if (member == kFocused) {
    *value = com::ToVariantBool(control_ && control_->UploadList().IsFocused(*item_));
  } else if (member == kSelected) {
    *value = com::ToVariantBool(control_ && control_->UploadList().IsSelected(*item_));
  } else {
    return com::DISP_E_MEMBERNOTFOUND;
  }
  return com::S_OK;
}

com::HRESULT UploadItem::PutBoolean(Member member, com::VariantBool value) {
  if (!item_) return NotInitialized();
  const bool on = value != 0;
  // Without a control, turning either flag off counts as done (S_OK) and turning it on gives
  // S_FALSE; with one, the upload list's answer picks S_OK or S_FALSE.
  if (member == kFocused || member == kSelected) {
    selection::UploadList* list = control_ ? &control_->UploadList() : nullptr;
    const bool done = member == kFocused ? (list ? list->SetFocused(*item_, on) : !on)
                                         : (list ? list->SetSelected(*item_, on) : !on);
    return done ? com::S_OK : com::S_FALSE;
  }
  return com::DISP_E_MEMBERNOTFOUND;
}

com::HRESULT UploadItem::PutDescription(const com::Bstr& value) {
  if (!item_) return NotInitialized();
  item_->SetDescription(value.Text());
  return com::S_OK;
}

// Only PutAngle calls this, after its item check. Rotation needs a nonzero EnableRotate property,
// a loaded preview of a known format, and a record the list's limits do not mark as incorrect.
bool UploadItem::CanRotate() {
  if (!control_ || control_->GetIntegerProperty(u"EnableRotate") == 0) return false;
  // Turning needs the preview a pane has loaded, of an image the library reads.
  const auto& preview = item_->GetPreview();
  if (!preview || preview->fileFormat == 0) return false;
  return !control_->UploadList().Limits().IsIncorrect(item_->Record());
}

com::HRESULT UploadItem::PutAngle(std::int32_t value) {
  if (!item_) return NotInitialized();
  // Any other angle is refused with S_FALSE, and an unchanged angle succeeds even when rotation is
  // off.
  if (value != 0 && value != 90 && value != 180 && value != 270) return com::S_FALSE;
  if (item_->GetAngle() == value) return com::S_OK;
  if (!CanRotate()) return com::S_FALSE;
  // A quarter turn clockwise at a time, the preview with it.
  while (item_->GetAngle() != value) item_->Rotate(90);
  return com::S_OK;
}

com::HRESULT UploadItem::GetIDsOfNames(std::span<const std::u16string_view> names,
                                       std::span<com::DISPID> ids) {
  return LookUpDispatchNames(kNames, names, ids);
}

std::vector<com::MemberDescription> UploadItem::ScriptMembers() {
  std::vector<com::MemberDescription> members;
  DescribeDispatchNames(kNames, &members);
  return members;
}

com::HRESULT UploadItem::GetMembers(std::vector<com::MemberDescription>* members) {
  return DescribeDispatchNames(kNames, members);
}

com::HRESULT UploadItem::Invoke(com::DISPID id, std::uint16_t flags, std::span<com::Variant> args,
                                com::Variant* result, com::ExceptionInfo* exception) {
  // Ids outside kFileName..kAngle are rejected before the cast to Member.
  if (id < kFileName || id > kAngle) return com::DISP_E_MEMBERNOTFOUND;
  const auto member = static_cast<Member>(id);
  com::HRESULT hr = com::S_OK;
  com::Variant value;
  // A put is tested before a get, so a call carrying both flags is treated as a put; read-only
  // members end at DISP_E_MEMBERNOTFOUND below.
  if (flags & com::DISPATCH_PROPERTYPUT) {
    if (args.size() != 1) return com::DISP_E_BADPARAMCOUNT;
    com::Variant converted;
    if (member == kFocused || member == kSelected) {
      hr = args[0].ChangeType(com::VT_BOOL, converted);
      if (com::Succeeded(hr)) hr = PutBoolean(member, converted.Bool());
    } else if (member == kDescription) {
      // Null or Empty clears the description with an empty string instead of being converted.
      if (args[0].Type() == com::VT_NULL || args[0].IsEmpty()) {
        hr = PutDescription(com::Bstr());
      } else {
        hr = args[0].ChangeType(com::VT_BSTR, converted);
        if (com::Succeeded(hr)) hr = PutDescription(converted.String());
      }
    } else if (member == kAngle) {
      hr = args[0].ChangeType(com::VT_I4, converted);
      if (com::Succeeded(hr)) hr = PutAngle(converted.I4());
    } else {
      return com::DISP_E_MEMBERNOTFOUND;
    }
  } else if (flags & com::DISPATCH_PROPERTYGET) {
    if (!args.empty()) return com::DISP_E_BADPARAMCOUNT;
    switch (member) {
      case kFileName:
      case kDescription:
      case kGuid:
      case kType: {
        com::Bstr text;
        hr = GetText(member, &text);
        value = com::Variant(std::move(text));
        break;
      }
      case kFocused:
      case kSelected: {
        com::VariantBool on = 0;
        hr = GetBoolean(member, &on);
        value = com::Variant::FromVariantBool(on);
        break;
      }
      // Every remaining member is an integer property; GetInteger answers DISP_E_MEMBERNOTFOUND
      // for any it does not handle.
      default: {
        std::int32_t number = 0;
        hr = GetInteger(member, &number);
        value = com::Variant(number);
        break;
      }
    }
  } else {
    return com::DISP_E_MEMBERNOTFOUND;
  }
  // The error record is taken even when no exception pointer was given, so it does not linger for
  // a later call. With both present, the caller gets DISP_E_EXCEPTION and the real code travels
  // inside the exception info.
  if (com::Failed(hr)) {
    std::optional<com::ErrorRecord> record = com::TakeErrorInfo();
    if (exception && record) {
      *exception = {record->source, record->description, hr};
      return com::DISP_E_EXCEPTION;
    }
    return hr;
  }
  // The result is written only on success; S_FALSE from a refused put also counts as success here.
  if (result) *result = std::move(value);
  return hr;
}

}  // namespace Sendora
