#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/HResult.h"

namespace upload {

class ItemHolder;
class LoginQuestion;

// The private message that carries an UploadNotice to the control's window thread.
constexpr std::uint32_t kUploadNoticeMessage = 0x400 + 120;

// What the upload worker tells the window thread. Posted, never called directly.
struct UploadNotice {
  enum class Kind { Started, Progress, ItemUploaded, Completed, Failed, LoginNeeded };
  enum Status : std::int32_t { kPreparing = 2, kUploading = 3, kWaiting = 4 };

  Kind kind = Kind::Started;
  // Progress: the position on the 0..maximum scale, the current and total counts.
  std::int32_t value = 0;
  std::int32_t maximum = 10000;
  std::uint64_t current = 0;
  std::uint64_t total = 0;
  std::int32_t status = 0;
  // Progress and ItemUploaded: the item concerned, or null. Not owned.
  ItemHolder* item = nullptr;
  // Completed and Failed: the server's answer; Failed: the result code.
  std::u16string headers;
  std::u16string body;
  // Completed and Failed: the addresses the request went to, the target first and the
  // answer's own last (more after redirects); empty when no request was made.
  std::vector<std::u16string> answerPath;
  com::HRESULT code = com::S_OK;
  // LoginNeeded: the question the worker waits on; the window thread answers it.
  std::shared_ptr<LoginQuestion> login;
};

}  // namespace upload
