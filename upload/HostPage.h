#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "upload/TextField.h"

namespace upload {

// The page that holds the control, as the upload needs it: the browser's document in a
// page host, the command line's options in a headless one.
class HostPage {
 public:
  // The Cookie header a form POST from the page to `target` would carry: the browser's
  // cookies of that address, never the page's own ones for another site.
  virtual std::u16string GetCookie(std::u16string_view target) = 0;
  virtual std::u16string GetAddress() = 0;
  // The (name, value) pairs a form of the page would submit; empty when there is no such
  // form.
  virtual std::vector<TextField> GetFormFields(std::u16string_view formName) = 0;
  virtual void Navigate(std::u16string_view address) = 0;
  // Whether the page may be given the server's answer with the response header block
  // `headers`, reached through `answerPath` (the target first, where redirects led after it)
  // and sent with cookies or without (`withCookies`): what a browser lets the page's own
  // script read.
  virtual bool MayReadAnswer(const std::vector<std::u16string>& answerPath,
                             std::u16string_view headers, bool withCookies) = 0;
  // The server's answer to a failed upload, shown as a page in a window of its own
  // (ShowDebugWindow).
  virtual void ShowDebugPage(std::u16string_view body) = 0;

 protected:
  ~HostPage() = default;
};

}  // namespace upload
