#pragma once

#include <span>
#include <string>

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

namespace sendora_cli {

// One event of the control as a JSON line without its newline, as the commands print them
// with --json: {"event":"Progress","status":...,"progressValue":...,"valueMax":...,
// "value":...,"statusText":...}, {"event":"ViewChange","pane":"0"}, {"event":"InitComplete"}.
std::string EventJson(com::DISPID id, std::span<const com::Variant> args);

}  // namespace sendora_cli
