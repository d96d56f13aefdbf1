#pragma once

#include <QJsonValue>
#include <functional>

#include "platform/com/Variant.h"

namespace page {

// A script value as the control receives it: booleans as automation booleans, whole numbers
// that fit as 32-bit integers, other numbers as doubles, texts as automation strings, null
// as VT_NULL.
com::Variant VariantFromJson(const QJsonValue& value);

// A control's value as script receives it. Objects are handed to `wrapObject`, which keeps them
// and answers what script is to see of them.
QJsonValue JsonFromVariant(const com::Variant& value,
                           const std::function<QJsonValue(com::ComPtr<com::IUnknown>)>& wrapObject);

}  // namespace page
