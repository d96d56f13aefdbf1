#pragma once

#include <string>
#include <string_view>

#include "platform/com/Dispatch.h"

namespace sendora_cli {

// Runs one line of a page script's work against a control, as the control's dispatch
// interface sees it, and answers with one JSON line:
//   {"get":"Padding"}                        -> {"result":5}
//   {"set":"Padding","value":7}              -> {"result":null}
//   {"call":"GoToFolder","args":["/tmp"]}    -> {"result":true}
// A line that is not such an object, an unknown name or a failing call answers
// {"error":"..."} and changes nothing.
class JsonScript final {
 public:
  explicit JsonScript(com::IDispatch& control) : control_(control) {}

  std::string Execute(std::string_view line);

 private:
  com::IDispatch& control_;
};

}  // namespace sendora_cli
