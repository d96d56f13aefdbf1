/*
 * Turns a failure code into the text shown to the visitor by looking it up in a fixed table, where
 * the first entry with the same code decides. An entry naming a FailureTexts member always gives
 * that settable text. An entry with a fixed text gives it only with the debug window on, and
 * FailureTexts::unexpected without it. Codes missing from the table also get unexpected.
 */
#include "upload/UploadErrorText.h"

#include "platform/net/NetResult.h"
#include "upload/UploadResult.h"

namespace upload {

namespace {

struct ErrorText {
  com::HRESULT code;
  // The text shown for this code whatever ShowDebugWindow says, or null.
  std::u16string FailureTexts::*text;
  // The fixed text shown with the debug window on, or null to use `text` then too.
  const char16_t* debugText;
};

constexpr ErrorText kErrorTexts[] = {
    {com::E_ABORT, &FailureTexts::cancelled, nullptr},
    {net::INET_E_INVALID_URL, nullptr, u"The URL could not be parsed."},
    {net::INET_E_NO_SESSION, &FailureTexts::noInternetSession, nullptr},
    {net::INET_E_CANNOT_CONNECT, &FailureTexts::cannotConnect, nullptr},
    {net::INET_E_RESOURCE_NOT_FOUND, &FailureTexts::serverNotFound, nullptr},
    {net::INET_E_OBJECT_NOT_FOUND, nullptr, u"The object was not found."},
    {net::INET_E_DATA_NOT_AVAILABLE, nullptr,
     u"An Introernet connection was established, but the data cannot be retrieved."},
    {net::INET_E_DOWNLOAD_FAILURE, &FailureTexts::uploadFailed, nullptr},
    {net::INET_E_AUTHENTICATION_REQUIRED, nullptr,
     u"Authentication is needed to access the object."},
    {net::INET_E_NO_VALID_MEDIA, nullptr,
     u"The object is not in one of the acceptable MIME types."},
    {net::INET_E_CONNECTION_TIMEOUT, nullptr, u"The Internet connection has timed out."},
    {net::INET_E_INVALID_REQUEST, nullptr, u"The request was invalid."},
    {net::INET_E_UNKNOWN_PROTOCOL, nullptr,
     u"The protocol is not known and no pluggable protocols have been entered that match."},
    {net::INET_E_SECURITY_PROBLEM, nullptr, u"A security problem was encountered."},
    {net::INET_E_CANNOT_LOAD_DATA, nullptr, u"The object could not be loaded."},
    {net::INET_E_CANNOT_INSTANTIATE_OBJECT, nullptr, u"CoCreateInstance failed."},
    {net::INET_E_USE_DEFAULT_PROTOCOLHANDLER, nullptr, u"Use the default action."},
    {net::INET_E_QUERYOPTION_UNKNOWN, nullptr, u"The requested option is unknown."},
    {net::INET_E_REDIRECT_FAILED, nullptr, nullptr},
    {net::INET_E_REDIRECT_TO_DIR, nullptr, nullptr},
    {net::INET_E_CANNOT_LOCK_REQUEST, nullptr, u"The requested resource could not be locked."},
    {net::INET_E_CODE_DOWNLOAD_DECLINED, nullptr,
     u"The component download was declined by the user."},
    {net::INET_E_RESULT_DISPATCHED, nullptr,
     u"The binding has already been completed and the result has been dispatched, so your "
     u"abort call has been canceled."},
    {net::INET_E_CANNOT_REPLACE_SFP_FILE, nullptr,
     u"The exact version requested by a component download cannot be found."},
    {kErrorHttpStatus, nullptr, u"Some server-side error occurred."},
    {kErrorTimeOut, &FailureTexts::timeOutExpired, nullptr},
};

}  // namespace

std::u16string GetUploadErrorText(com::HRESULT code, bool showDebugWindow,
                                  const FailureTexts& texts) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code != code) continue;
    // E_ABORT, for example, always gives texts.cancelled, whatever showDebugWindow says.
    if (entry.text) return texts.*entry.text;
    // kErrorHttpStatus, for example, gives texts.unexpected here with the debug window off, and
    // "Some server-side error occurred." with it on.
    if (!showDebugWindow) return texts.unexpected;
    // The two redirect codes show the redirect text, but only with the debug window.
    if (!entry.debugText) return texts.redirect;
    return entry.debugText;
  }
  // A code missing from the table is treated like a fixed-text entry with the debug window off.
  return texts.unexpected;
}

}  // namespace upload
