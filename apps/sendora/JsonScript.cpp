/*
 * Executes one JSON command against a dispatch object and answers with one JSON line. Execute
 * parses the line and picks the operation and its arguments from the "get", "set" or "call" key.
 * It then walks from the control to the target through "of" and "item" and calls by name through
 * InvokeByName, whose failure text becomes an {"error":...} line. The result goes through ToJson,
 * which recurses into Describe for objects, with depth limiting how far nested objects are
 * expanded.
 */
#include "apps/sendora/JsonScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <cstdio>
#include <optional>
#include <vector>

#include "apps/page/VariantJson.h"
#include "platform/com/MemberList.h"

namespace sendora_cli {
namespace {

// Objects inside described objects are described this deep; deeper ones answer null.
constexpr int kMaxDescribedDepth = 2;

// Builds a compact single-key object, e.g. Line("result", 5) gives {"result":5}.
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
  // Always eight upper-case hex digits after 0x, e.g. an hr of 5 prints as "0x00000005".
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// Arrays and objects are no values of the control's properties and arguments.
bool IsScalar(const QJsonValue& value) {
  // Undefined counts as non-scalar, so only an actual string, number, boolean or null passes.
  return !value.isArray() && !value.isObject() && !value.isUndefined();
}

// Calls `name` on `object`; the text of the failure when it fails.
std::optional<std::string> InvokeByName(com::IDispatch& object, const QString& name,
                                        std::uint16_t flags, std::span<com::Variant> args,
                                        com::Variant& result) {
  const std::u16string wide = name.toStdU16String();
  const std::u16string_view names[] = {wide};
  com::DISPID id = com::DISPID_UNKNOWN;
  // A name the object does not know fails here, before any call, so nothing changes.
  if (com::Failed(object.GetIDsOfNames(names, {&id, 1}))) {
    return "unknown name '" + name.toStdString() + "'";
  }
  com::ExceptionInfo exception;
  const com::HRESULT hr = object.Invoke(id, flags, args, &result, &exception);
  if (com::Failed(hr)) {
    // The object's own description is preferred; without one, the code is shown in hex.
    const std::string why =
        exception.description.empty() ? HResultText(hr) : com::Bstr(exception.description).ToUtf8();
    return name.toStdString() + " failed: " + why;
  }
  return std::nullopt;
}

QJsonValue Describe(com::IDispatch& object, int depth);

QJsonValue ToJson(const com::Variant& value, int depth) {
  return page::JsonFromVariant(value, [depth](com::ComPtr<com::IUnknown> unknown) {
    const auto dispatch = unknown.As<com::IDispatch>();
    // With kMaxDescribedDepth at 2, a returned object is described at depth 1, objects in its
    // properties or entries at depth 2, and objects below that become null.
    if (!dispatch || depth >= kMaxDescribedDepth) return QJsonValue(QJsonValue::Null);
    return Describe(*dispatch, depth + 1);
  });
}

// A collection (a Count and an Item(index)) as the array of its entries; any other object as
// its readable properties. A property whose read fails is left out.
QJsonValue Describe(com::IDispatch& object, int depth) {
  std::vector<com::MemberDescription> members;
  // Without a member list there are no members, so the object is described as an empty JSON
  // object.
  if (const auto list = com::ComPtr<com::IDispatch>(&object).As<com::IMemberList>()) {
    list->GetMembers(&members);
  }
  const auto has = [&](std::u16string_view name, bool method) {
    for (const auto& member : members) {
      if (member.name == name && (member.kind == com::MemberKind::Method) == method) return true;
    }
    return false;
  };
  // The object counts as a collection only when Count is listed as a property and Item as a
  // method.
  if (has(u"Count", false) && has(u"Item", true)) {
    com::Variant count;
    // A returned optional holds failure text, so a failing Count makes the whole collection null.
    if (InvokeByName(object, QStringLiteral("Count"), com::DISPATCH_PROPERTYGET, {}, count)) {
      return QJsonValue(QJsonValue::Null);
    }
    QJsonArray entries;
    for (std::int32_t index = 1; index <= count.I4(); ++index) {
      com::Variant args[] = {com::Variant(index)};
      com::Variant entry;
      // Entries are fetched from 1 up to Count; the first failing Item stops the loop and keeps
      // the entries so far.
      if (InvokeByName(object, QStringLiteral("Item"), com::DISPATCH_METHOD, args, entry)) break;
      entries.append(ToJson(entry, depth));
    }
    return entries;
  }
  QJsonObject properties;
  for (const auto& member : members) {
    if (member.kind != com::MemberKind::Property &&
        member.kind != com::MemberKind::ReadOnlyProperty) {
      continue;
    }
    const QString name = QString::fromStdU16String(member.name);
    com::Variant value;
    // Only reads that succeed are inserted; methods and other non-property members were skipped
    // above.
    if (!InvokeByName(object, name, com::DISPATCH_PROPERTYGET, {}, value)) {
      properties.insert(name, ToJson(value, depth));
    }
  }
  return properties;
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
  // Keys are checked in this order, so a line with both "get" and "set" is treated as a get.
  if (command.contains(QStringLiteral("get"))) {
    flags = com::DISPATCH_PROPERTYGET;
    name = command.value(QStringLiteral("get")).toString();
  } else if (command.contains(QStringLiteral("set"))) {
    flags = com::DISPATCH_PROPERTYPUT;
    name = command.value(QStringLiteral("set")).toString();
    if (!command.contains(QStringLiteral("value"))) return Error("\"set\" needs a \"value\"");
    const QJsonValue value = command.value(QStringLiteral("value"));
    if (!IsScalar(value)) return Error("a value is a string, a number, a boolean or null");
    // A put takes exactly one argument, the converted value.
    args.push_back(page::VariantFromJson(value));
  } else if (command.contains(QStringLiteral("call"))) {
    flags = com::DISPATCH_METHOD;
    name = command.value(QStringLiteral("call")).toString();
    const QJsonValue given = command.value(QStringLiteral("args"));
    // A missing "args" gives an empty array, and so a call without arguments.
    if (!given.isUndefined() && !given.isArray()) return Error("\"args\" is an array");
    for (const QJsonValue& arg : given.toArray()) {
      if (!IsScalar(arg)) return Error("an argument is a string, a number, a boolean or null");
      args.push_back(page::VariantFromJson(arg));
    }
  } else {
    return Error("expected \"get\", \"set\" or \"call\"");
  }
  // A name that is not a string also reads as empty here and is rejected.
  if (name.isEmpty()) return Error("a name is a non-empty string");

  // The object the command goes to: the control, an object it holds, or an entry of that.
  com::ComPtr<com::IDispatch> target(&control_);
  const QJsonValue of = command.value(QStringLiteral("of"));
  const QJsonValue item = command.value(QStringLiteral("item"));
  if (!of.isUndefined() || !item.isUndefined()) {
    if (!of.isUndefined() && (!of.isString() || of.toString().isEmpty())) {
      return Error("\"of\" names a property that holds an object");
    }
    // An "item" without "of" indexes the upload list.
    const QString holder = of.isUndefined() ? QStringLiteral("UploadItems") : of.toString();
    com::Variant held;
    if (auto failure = InvokeByName(*target, holder, com::DISPATCH_PROPERTYGET, {}, held)) {
      return Error(*failure);
    }
    target = held.Dispatch();
    if (!target) return Error(holder.toStdString() + " holds no object");
    if (!item.isUndefined()) {
      const double index = item.toDouble(0);
      // Only whole numbers pass, e.g. 2 passes while 2.5 or the string "2" is refused; Item itself
      // decides which indexes exist.
      if (!item.isDouble() || index != static_cast<std::int32_t>(index)) {
        return Error("\"item\" is a whole number from 1");
      }
      com::Variant entryArgs[] = {com::Variant(static_cast<std::int32_t>(index))};
      com::Variant entry;
      if (auto failure = InvokeByName(*target, QStringLiteral("Item"), com::DISPATCH_METHOD,
                                      entryArgs, entry)) {
        return Error(*failure);
      }
      target = entry.Dispatch();
      if (!target) return Error("Item gives no object");
    }
  }

  com::Variant result;
  if (auto failure = InvokeByName(*target, name, flags, args, result)) return Error(*failure);
  const QJsonValue json = ToJson(result, 0);
  // No result (a put, a method without one) reads as null.
  return Line("result", json.isUndefined() ? QJsonValue(QJsonValue::Null) : json);
}

}  // namespace sendora_cli
