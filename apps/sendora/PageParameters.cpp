/*
 * Validates one NAME=VALUE pair against the control's property table and stores the value as text
 * in the parameter bag.
 */
#include "apps/sendora/PageParameters.h"

#include "control/PropertyTable.h"
#include "platform/com/Unicode.h"

namespace sendora_cli {

bool AddPageParameter(std::string_view pair, com::PropertyBag& parameters, std::string& error) {
  // Only the first '=' splits, so "NAME=a=b" stores the value "a=b".
  const std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos) {
    error = "expected NAME=VALUE, got '" + std::string(pair) + "'";
    return false;
  }
  const std::string name(pair.substr(0, equals));
  const Sendora::PropertyInfo* info = Sendora::FindProperty(com::Utf8ToUtf16(name));
  if (!info) {
    error = "unknown property '" + name + "'";
    return false;
  }
  // Collection properties are refused, as the properties listing also skips them.
  if (info->kind == Sendora::PropertyKind::Collection) {
    error = "property '" + name + "' cannot be set";
    return false;
  }
  parameters.Write(info->name, com::Variant(com::Bstr::FromUtf8(pair.substr(equals + 1))));
  return true;
}

}  // namespace sendora_cli
