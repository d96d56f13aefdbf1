/*
 * Turns a control event into one JSON line. EventName maps the dispatch id to a name. For Progress
 * and ViewChange the arguments are added as fields, text through Text and numbers through Number.
 * Other known events carry only their name, and an id with no name is written as its number.
 */
#include "apps/sendora/EventJson.h"

#include "control/ControlEvents.h"
#include "platform/text/JsonText.h"

namespace sendora_cli {
namespace {

using Sendora::EventId;

const char* EventName(com::DISPID id) {
  switch (static_cast<EventId>(id)) {
    case EventId::Progress:
      return "Progress";
    case EventId::UploadFileCountChange:
      return "UploadFileCountChange";
    case EventId::ViewChange:
      return "ViewChange";
    case EventId::PaneResize:
      return "PaneResize";
    case EventId::SelectionChange:
      return "SelectionChange";
    case EventId::InitComplete:
      return "InitComplete";
    case EventId::BeforeUpload:
      return "BeforeUpload";
  }
  // Ids outside the enumerators reach here, and the caller then writes the bare number, e.g.
  // {"event":42}.
  return nullptr;
}

std::string Text(const com::Variant& value) {
  com::Variant text;
  // A value that cannot become text is written as an empty JSON string rather than dropped, so the
  // field is still present.
  if (com::Failed(value.ChangeType(com::VT_BSTR, text))) return "\"\"";
  return text::JsonString(text.String().ToUtf8());
}

std::string Number(const com::Variant& value) {
  com::Variant number;
  if (com::Failed(value.ChangeType(com::VT_I8, number))) return "0";
  return std::to_string(number.I8());
}

}  // namespace

std::string EventJson(com::DISPID id, std::span<const com::Variant> args) {
  const char* name = EventName(id);
  if (!name) return "{\"event\":" + std::to_string(id) + "}";
  std::string line = std::string("{\"event\":\"") + name + "\"";
  // Arguments are spelled out only when their count matches; a Progress with another count keeps
  // just its name.
  if (static_cast<EventId>(id) == EventId::Progress && args.size() == 5) {
    line += ",\"status\":" + Text(args[0]) + ",\"progressValue\":" + Number(args[1]) +
            ",\"valueMax\":" + Number(args[2]) + ",\"value\":" + Number(args[3]) +
            ",\"statusText\":" + Text(args[4]);
  } else if (static_cast<EventId>(id) == EventId::ViewChange && args.size() == 1) {
    line += ",\"pane\":" + Text(args[0]);
  }
  return line + "}";
}

}  // namespace sendora_cli
