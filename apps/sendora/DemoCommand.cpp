#include <cstdio>

#include "apps/sendora/Commands.h"

namespace sendora_cli {

// Until the upload engine lands, the demo lists what the build holds.
int RunDemo(std::span<const std::string_view>) {
  std::printf(
      "Sendora: an upload component and its imaging library.\n"
      "Built so far:\n"
      "  - platform/com: HRESULTs, automation strings and variants, reference-counted\n"
      "    objects, memory and file streams\n"
      "  - platform/dispatch: the window-thread dispatcher (headless loop)\n"
      "  - Pixova: the exception tree with its per-thread manager, worker threads with\n"
      "    progress and abort\n"
      "The end-to-end upload demo arrives with the upload engine.\n");
  return 0;
}

}  // namespace sendora_cli
