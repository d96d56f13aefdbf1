#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <string>
#include <string_view>

#include "apps/sendora/JsonScript.h"
#include "platform/com/Dispatch.h"

// One line of `sendora window --json` run against an object with a property, a method that
// gives back its arguments and one that gives an object, as a control's dispatch interface
// answers them. Whatever the line, the answer is one JSON object with "result" or "error".
namespace {

enum Member : com::DISPID { kPadding = 1, kEcho, kObject };

class Members final : public com::Object<com::IDispatch> {
 public:
  com::HRESULT GetIDsOfNames(std::span<const std::u16string_view> names,
                             std::span<com::DISPID> ids) override {
    com::HRESULT hr = com::S_OK;
    for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i) {
      ids[i] = names[i] == u"Padding"  ? kPadding
               : names[i] == u"Echo"   ? kEcho
               : names[i] == u"Object" ? kObject
                                       : com::DISPID_UNKNOWN;
      if (ids[i] == com::DISPID_UNKNOWN) hr = com::DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  com::HRESULT Invoke(com::DISPID id, std::uint16_t flags, std::span<com::Variant> args,
                      com::Variant* result, com::ExceptionInfo*) override {
    switch (id) {
      case kPadding:
        if (flags & com::DISPATCH_PROPERTYPUT) {
          if (args.size() != 1) return com::DISP_E_BADPARAMCOUNT;
          return args[0].ChangeType(com::VT_I4, padding_);
        }
        if (result) *result = padding_;
        return com::S_OK;
      case kEcho:
        if (result && !args.empty()) *result = args.back();
        return com::S_OK;
      case kObject:
        if (result) *result = com::Variant(com::ComPtr<com::IUnknown>(this));
        return com::S_OK;
      default:
        return com::DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  com::Variant padding_{std::int32_t{5}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto control = com::MakeObject<Members>();
  sendora_cli::JsonScript script(*control);
  const std::string answer =
      script.Execute(std::string_view(reinterpret_cast<const char*>(data), size));
  const QJsonObject line = QJsonDocument::fromJson(QByteArray::fromStdString(answer)).object();
  if (line.size() != 1 || (!line.contains("result") && !line.contains("error")) ||
      answer.find('\n') != std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
