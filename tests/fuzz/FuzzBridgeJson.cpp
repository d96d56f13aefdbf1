#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <cstdint>

#include "apps/page/BridgeRequest.h"
#include "apps/page/VariantJson.h"
#include "platform/com/Dispatch.h"

// A request of the page bridge as it reaches the host: the address text with its `q`
// JSON, read into a request object, and every value in it turned into a control's variant
// and back. A string, a boolean, null and a number come back as they went.
namespace {

void RoundTrip(const QJsonValue& value) {
  const com::Variant variant = page::VariantFromJson(value);
  const QJsonValue back =
      page::JsonFromVariant(variant, [](com::ComPtr<com::IUnknown>) { return QJsonValue(); });
  const bool scalar = value.isBool() || value.isDouble() || value.isString() || value.isNull();
  if (scalar && back != value) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Written out by the page's script, or as anything else that reaches the scheme.
  for (const QUrl& address : {QUrl(QStringLiteral("sendora:bridge?q=") +
                                   QString::fromUtf8(QUrl::toPercentEncoding(text))),
                              QUrl(text)}) {
    const std::optional<QJsonObject> request = page::BridgeRequestOf(address);
    if (!request) continue;
    RoundTrip(request->value(QStringLiteral("value")));
    for (const QJsonValue& arg : request->value(QStringLiteral("args")).toArray()) RoundTrip(arg);
    for (const QJsonValue& pair : request->value(QStringLiteral("parameters")).toArray()) {
      for (const QJsonValue& part : pair.toArray()) RoundTrip(part);
    }
  }
  return 0;
}
