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
// The objects the control hands out are reached the same way: "of" names the property that
// holds the object, "item" picks the N-th entry (from 1) of a collection, the upload list's
// when no "of" is given:
//   {"get":"Count","of":"UploadItems"}       -> {"result":2}
//   {"call":"Remove","of":"UploadItems","args":[1]}
//   {"set":"Description","item":2,"value":"Pier"}
// An object in a result is answered by its contents: a collection as an array of its
// entries, any other object as its readable properties, e.g. {"get":"UploadItems"} ->
// {"result":[{"FileName":"/photos/pier.jpg","Width":1600,...}]}.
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
