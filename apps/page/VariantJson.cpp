/*
 * Converts values between the JSON the bridge exchanges with script and the automation variants
 * the controls take and return. VariantFromJson maps each JSON type to one variant type.
 * JsonFromVariant goes the other way: it hands objects to the caller's wrapObject and coerces any
 * other unlisted type to a double.
 */
#include "apps/page/VariantJson.h"

#include <QJsonArray>
#include <cmath>
#include <limits>

#include "platform/com/Dispatch.h"

namespace page {

com::Variant VariantFromJson(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool:
      return com::Variant(value.toBool());
    case QJsonValue::Double: {
      const double number = value.toDouble();
      // Whole values within the int32 range become integers. For example, 3.0 gives the integer 3,
      // while 3.5, NaN and 2147483648 stay doubles.
      if (std::trunc(number) == number && number >= std::numeric_limits<std::int32_t>::min() &&
          number <= std::numeric_limits<std::int32_t>::max()) {
        return com::Variant(static_cast<std::int32_t>(number));
      }
      return com::Variant(number);
    }
    case QJsonValue::String:
      return com::Variant(value.toString().toStdU16String());
    case QJsonValue::Null:
      return com::Variant(com::Variant::Null{});
    default:
      // Arrays and objects mean nothing to the controls; undefined is a missing argument.
      return com::Variant();
  }
}

QJsonValue JsonFromVariant(
    const com::Variant& value,
    const std::function<QJsonValue(com::ComPtr<com::IUnknown>)>& wrapObject) {
  switch (value.Type()) {
    case com::VT_BOOL:
      return value.Bool() != com::kVariantFalse;
    case com::VT_BSTR:
      return QString::fromStdU16String(std::u16string(value.String().View()));
    case com::VT_DISPATCH:
    case com::VT_UNKNOWN:
      // A null object pointer reaches script as null and is never passed to wrapObject.
      return value.Unknown() ? wrapObject(value.Unknown()) : QJsonValue(QJsonValue::Null);
    case com::VT_EMPTY:
      // No result: script sees undefined.
      return QJsonValue(QJsonValue::Undefined);
    case com::VT_NULL:
      return QJsonValue(QJsonValue::Null);
    // Any other variant type is coerced to a double. One that cannot be coerced becomes null
    // instead of failing the answer.
    default: {
      com::Variant number;
      if (com::Failed(value.ChangeType(com::VT_R8, number))) return QJsonValue(QJsonValue::Null);
      return number.R8();
    }
  }
}

}  // namespace page
