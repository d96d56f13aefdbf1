/*
 * Implements the properties command. It parses --set pairs into a parameter bag and loads them
 * into a new control. It then reads every non-collection property from the table through the
 * dispatch get and prints one NAME=VALUE line each. Errors exit with 2 and a message on standard
 * error.
 */
#include <cstdio>
#include <string>

#include "apps/sendora/Commands.h"
#include "apps/sendora/PageParameters.h"
#include "control/PropertyTable.h"
#include "control/Sendora3.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/Unicode.h"

namespace sendora_cli {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "sendora properties: %s\n", message.c_str());
  return 2;
}

// One line per value: line feeds inside a value are written as "\n".
std::string EscapeLineFeeds(const std::string& text) {
  std::string out;
  for (char c : text) {
    // So a value of "a", line feed, "b" prints as a\nb on one line.
    if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// Creates a control, applies the --set pairs as its page parameters and prints every
// property as the get operation returns it.
int RunProperties(std::span<const std::string_view> args) {
  com::PropertyBag parameters;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view pair;
    if (args[i] == "--set" && i + 1 < args.size()) {
      pair = args[++i];
    } else if (args[i].starts_with("--set=")) {
      pair = args[i].substr(6);
    } else {
      return Fail("usage: sendora properties [--set NAME=VALUE]...");
    }
    std::string error;
    if (!AddPageParameter(pair, parameters, error)) return Fail(error);
  }

  auto control = com::MakeObject<Sendora::Sendora3>();
  control->Load(parameters);

  // Output is collected first, so a property that fails to read leaves standard output empty.
  std::string output;
  for (const auto& info : Sendora::PropertyTable()) {
    if (info.kind == Sendora::PropertyKind::Collection) continue;
    com::Variant value;
    com::Variant text;
    // A failed read or text conversion stops the command instead of skipping the property.
    if (com::Failed(control->Invoke(static_cast<com::DISPID>(info.id), com::DISPATCH_PROPERTYGET,
                                    {}, &value, nullptr)) ||
        com::Failed(value.ChangeType(com::VT_BSTR, text))) {
      return Fail("cannot read property '" + com::Utf16ToUtf8(info.name) + "'");
    }
    output += com::Utf16ToUtf8(info.name) + "=" + EscapeLineFeeds(text.String().ToUtf8()) + "\n";
  }
  std::fwrite(output.data(), 1, output.size(), stdout);
  return 0;
}

}  // namespace sendora_cli
