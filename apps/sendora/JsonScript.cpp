#include "apps/sendora/JsonScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/com/Unicode.h"
#include "platform/text/JsonText.h"

namespace sendora_cli {
namespace {

std::string Error(const std::string& message) {
  return "{\"error\":" + text::JsonString(message) + "}";
}

std::string HResultText(com::HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// A JSON value as script would pass it; false for arrays and objects.
bool ToVariant(const QJsonValue& value, com::Variant& out) {
  switch (value.type()) {
    case QJsonValue::Null:
      out = com::Variant(com::Variant::Null{});
      return true;
    case QJsonValue::Bool:
      out = com::Variant(value.toBool());
      return true;
    case QJsonValue::Double: {
      const double number = value.toDouble();
      const bool whole = std::floor(number) == number &&
                         number >= std::numeric_limits<std::int32_t>::min() &&
                         number <= std::numeric_limits<std::int32_t>::max();
      out = whole ? com::Variant(static_cast<std::int32_t>(number)) : com::Variant(number);
      return true;
    }
    case QJsonValue::String:
      out = com::Variant(value.toString().toStdU16String());
      return true;
    default:
      return false;
  }
}

// A result as JSON; objects (the upload item collection) have no JSON form.
bool ToJson(const com::Variant& value, std::string& out) {
  switch (value.Type()) {
    case com::VT_EMPTY:
    case com::VT_NULL:
      out = "null";
      return true;
    case com::VT_BOOL:
      out = value.Bool() ? "true" : "false";
      return true;
    case com::VT_BSTR:
      out = text::JsonString(value.String().ToUtf8());
      return true;
    case com::VT_R8: {
      char number[32];
      std::snprintf(number, sizeof number, "%.17g", value.R8());
      out = number;
      return true;
    }
    case com::VT_DISPATCH:
    case com::VT_UNKNOWN:
      return false;
    default: {
      com::Variant wide;
      if (com::Failed(value.ChangeType(com::VT_I8, wide))) return false;
      out = std::to_string(wide.I8());
      return true;
    }
  }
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
    args.emplace_back();
    if (!ToVariant(command.value(QStringLiteral("value")), args.back())) {
      return Error("a value is a string, a number, a boolean or null");
    }
  } else if (command.contains(QStringLiteral("call"))) {
    flags = com::DISPATCH_METHOD;
    name = command.value(QStringLiteral("call")).toString();
    const QJsonValue given = command.value(QStringLiteral("args"));
    if (!given.isUndefined() && !given.isArray()) return Error("\"args\" is an array");
    for (const QJsonValue& arg : given.toArray()) {
      args.emplace_back();
      if (!ToVariant(arg, args.back())) {
        return Error("an argument is a string, a number, a boolean or null");
      }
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
  std::string json;
  if (!ToJson(result, json)) return Error(name.toStdString() + " gives an object");
  return "{\"result\":" + json + "}";
}

}  // namespace sendora_cli
