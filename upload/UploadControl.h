#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypt/Hasher.h"

namespace dispatch {
class Dispatcher;
}

namespace upload {

class HostPage;
class ItemHolder;
class UploadEvents;
class UploadProgressView;

// The control as the upload engine sees it. Properties are read by name at the moment of
// use, from the window thread and from the upload worker; everything else is called on
// the window thread only.
class UploadControl {
 public:
  virtual std::int32_t GetIntegerProperty(std::u16string_view name) = 0;
  virtual std::u16string GetTextProperty(std::u16string_view name) = 0;
  // HashAlgorithm as the control keeps it: the known algorithms in the order given.
  virtual std::vector<crypto::HashAlgorithm> GetHashAlgorithms() = 0;
  // ExtractExif as the control keeps it: EXIF keys of the imaging library, in order.
  virtual std::vector<std::uint32_t> GetExifFields() = 0;

  virtual UploadEvents& GetUploadEvents() = 0;
  // 0 idle, 1 filling a pane, 3 uploading.
  virtual std::int32_t GetBusyState() = 0;
  virtual void SetBusyState(std::int32_t state) = 0;
  // An accepted file, when UncheckUploadedFiles asks to uncheck or remove it.
  virtual void OnItemUploaded(ItemHolder& item) = 0;
  // A text for the visitor (completion or failure), unless SilentMode is on.
  virtual void ShowMessage(std::u16string_view text) = 0;
  // The page that holds the control, or null.
  virtual HostPage* GetHostPage() = 0;
  // The window thread's dispatcher.
  virtual dispatch::Dispatcher& GetWindowDispatcher() = 0;
  // The progress dialog and the status strip while the control has a window; null without.
  virtual UploadProgressView* GetProgressView() = 0;

 protected:
  ~UploadControl() = default;
};

}  // namespace upload
