#pragma once

#include <cstdint>

namespace upload {

// What the control is busy with (GetBusyState). While it is not BusyIdle, Send and SendItem
// do nothing and navigation requests fail.
enum BusyState : std::int32_t {
  BusyIdle = 0,
  BusyFillingPane = 1,  // a navigation or a refresh fills the folder pane
  BusyUploading = 3,    // from the upload's Started notice to its Completed or Failed one
};

}  // namespace upload
