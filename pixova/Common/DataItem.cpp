/*
 * Out-of-line raise used when a DataItem value cannot convert.
 */
#include "pixova/Common/DataItem.h"

namespace Pixova {

void DataItem::RaiseCastFailure() {
  Raise(InvalidTypeCastException(u"DataItem"));
}

}  // namespace Pixova
