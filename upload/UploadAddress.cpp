/*
 * Resolves an upload target against the page address and keeps only HTTP results. Each Url error
 * maps to an UploadException with kErrorBadAddress, and a non-HTTP result maps to kErrorProtocol.
 */
#include "upload/UploadAddress.h"

#include "pixova/ErrorHandling/Raise.h"
#include "platform/com/Unicode.h"
#include "platform/net/Url.h"
#include "upload/UploadResult.h"

namespace upload {

std::u16string GetCanonizedUrl(std::u16string_view address, std::u16string_view pageAddress) {
  try {
    std::u16string_view target = address;
    // A "." with no page address has nothing to stand for, so it fails as a bad address.
    if (target == u".") {
      if (pageAddress.empty())
        Pixova::Raise(Pixova::UploadException(kErrorBadAddress, u"The specified URL is invalid."));
      target = pageAddress;
    }
    const net::Url url = net::Url::Resolve(com::Utf16ToUtf8(target), com::Utf16ToUtf8(pageAddress));
    switch (url.GetError()) {
      case net::Url::Error::None:
        break;
      case net::Url::Error::Syntax:
      case net::Url::Error::Empty:
        Pixova::Raise(
            Pixova::UploadException(kErrorBadAddress, u"The specified URL has some errors."));
      case net::Url::Error::NoBase:
        Pixova::Raise(
            Pixova::UploadException(kErrorBadAddress, u"can't connect to specified URL."));
    }
    // The scheme is checked on the resolved address, not on the text given.
    if (!url.IsHttp())
      Pixova::Raise(Pixova::UploadException(kErrorProtocol, u"Only HTTP-protocol is supported."));
    return com::Utf8ToUtf16(url.Text());
  } catch (const Pixova::Exception&) {
    // Recorded for the thread already; Upload meets the same failure again.
    return std::u16string(address);
  }
}

}  // namespace upload
