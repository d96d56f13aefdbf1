#include "apps/sendora/JsonScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <cstdio>
#include <vector>

#include "apps/page/VariantJson.h"

namespace sendora_cli {
namespace {

std::string Line(const char* key, const QJsonValue& value) {
  return QJsonDocument(QJsonObject{{QLatin1String(key), value}})
      .toJson(QJsonDocument::Compact)
      .toStdString();
}

std::string Error(const std::string& message) {
  return Line("error", QString::fromStdString(message));
}

std::string HResultText(com::HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// Arrays and objects are no values of the control's properties and arguments.
bool IsScalar(const QJsonValue& value) {
  return !value.isArray() && !value.isObject() && !value.isUndefined();
}

}  // namespace

std::string JsonScript::Execute(std::string_view line) {
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray(line.data(), static_cast<qsizetype>(line.size())), &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
    return Error("not a JSON object: " + parseError.errorString().toStdString());
  }
  const QJsonObject command = document.object();

  std::uint16_t flags = 0;
  QString name;
  std::vector<com::Variant> args;
  if (command.contains(QStringLiteral("get"))) {
    flags = com::DISPATCH_PROPERTYGET;
    name = command.value(QStringLiteral("get")).toString();
  } else if (command.contains(QStringLiteral("set"))) {
    flags = com::DISPATCH_PROPERTYPUT;
    name = command.value(QStringLiteral("set")).toString();
    if (!command.contains(QStringLiteral("value"))) return Error("\"set\" needs a \"value\"");
    const QJsonValue value = command.value(QStringLiteral("value"));
    if (!IsScalar(value)) return Error("a value is a string, a number, a boolean or null");
    args.push_back(page::VariantFromJson(value));
  } else if (command.contains(QStringLiteral("call"))) {
    flags = com::DISPATCH_METHOD;
    name = command.value(QStringLiteral("call")).toString();
    const QJsonValue given = command.value(QStringLiteral("args"));
    if (!given.isUndefined() && !given.isArray()) return Error("\"args\" is an array");
    for (const QJsonValue& arg : given.toArray()) {
      if (!IsScalar(arg)) return Error("an argument is a string, a number, a boolean or null");
      args.push_back(page::VariantFromJson(arg));
    }
  } else {
    return Error("expected \"get\", \"set\" or \"call\"");
  }
  if (name.isEmpty()) return Error("a name is a non-empty string");

  const std::u16string wide = name.toStdU16String();
  const std::u16string_view names[] = {wide};
  com::DISPID id = com::DISPID_UNKNOWN;
  if (com::Failed(control_.GetIDsOfNames(names, {&id, 1}))) {
    return Error("unknown name '" + name.toStdString() + "'");
  }
  com::Variant result;
  const com::HRESULT hr = control_.Invoke(id, flags, args, &result, nullptr);
  if (com::Failed(hr)) return Error(name.toStdString() + " failed: " + HResultText(hr));
  bool object = false;
  const QJsonValue json = page::JsonFromVariant(result, [&object](com::ComPtr<com::IUnknown>) {
    object = true;
    return QJsonValue();
  });
  if (object) return Error(name.toStdString() + " gives an object");
  // No result (a put, a method without one) reads as null.
  return Line("result", json.isUndefined() ? QJsonValue(QJsonValue::Null) : json);
}

}  // namespace sendora_cli
