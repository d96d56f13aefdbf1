/*
 * Checks two upload helpers against expected tables. The first test maps failure codes to message
 * texts, once with the debug flag on and once with it off. The second resolves upload addresses
 * against a page address. For each address it also checks which failure code, if any, is recorded
 * for the current thread. The address test clears that per-thread record before each case, so
 * every row is judged only on its own call.
 */
#include <gtest/gtest.h>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "platform/com/Unicode.h"
#include "platform/net/NetResult.h"
#include "upload/UploadAddress.h"
#include "upload/UploadErrorText.h"
#include "upload/UploadResult.h"

namespace {

// Each text reads as the name of its property in angle brackets.
upload::FailureTexts NamedTexts() {
  // Because every text names its own property, each expected string in the tables shows which
  // field GetUploadErrorText picked, while the plain English strings show text the function
  // supplies itself.
  upload::FailureTexts texts;
  texts.cancelled = u"<MessageUploadCancelledText>";
  texts.noInternetSession = u"<MessageNoInternetSessionWasEstablishedText>";
  texts.cannotConnect = u"<MessageCannotConnectToInternetText>";
  texts.serverNotFound = u"<MessageServerNotFoundText>";
  texts.uploadFailed = u"<MessageUploadFailedText>";
  texts.timeOutExpired = u"<MessageUserSpecifiedTimeoutHasExpiredText>";
  texts.redirect = u"<MessageRedirectText>";
  texts.unexpected = u"<MessageUnexpectedErrorText>";
  return texts;
}

// One row per code: the text expected with the debug flag true, then with it false.
struct TextCase {
  com::HRESULT code;
  const char16_t* debugOn;
  const char16_t* debugOff;
};

TEST(UploadErrorTextTest, FollowsTheTableForBothDebugSettings) {
  // With debug off, codes that have no dedicated field fall back to the unexpected text; for
  // example, INET_E_INVALID_URL gives its own description when on and the unexpected text when
  // off, and both redirect codes show the redirect text only when on.
  const TextCase cases[] = {
      {com::E_ABORT, u"<MessageUploadCancelledText>", u"<MessageUploadCancelledText>"},
      {net::INET_E_INVALID_URL, u"The URL could not be parsed.", u"<MessageUnexpectedErrorText>"},
      {net::INET_E_NO_SESSION, u"<MessageNoInternetSessionWasEstablishedText>",
       u"<MessageNoInternetSessionWasEstablishedText>"},
      {net::INET_E_CANNOT_CONNECT, u"<MessageCannotConnectToInternetText>",
       u"<MessageCannotConnectToInternetText>"},
      {net::INET_E_RESOURCE_NOT_FOUND, u"<MessageServerNotFoundText>",
       u"<MessageServerNotFoundText>"},
      {net::INET_E_DATA_NOT_AVAILABLE,
       u"An Introernet connection was established, but the data cannot be retrieved.",
       u"<MessageUnexpectedErrorText>"},
      {net::INET_E_DOWNLOAD_FAILURE, u"<MessageUploadFailedText>", u"<MessageUploadFailedText>"},
      {net::INET_E_SECURITY_PROBLEM, u"A security problem was encountered.",
       u"<MessageUnexpectedErrorText>"},
      {net::INET_E_REDIRECT_FAILED, u"<MessageRedirectText>", u"<MessageUnexpectedErrorText>"},
      {net::INET_E_REDIRECT_TO_DIR, u"<MessageRedirectText>", u"<MessageUnexpectedErrorText>"},
      {upload::kErrorHttpStatus, u"Some server-side error occurred.",
       u"<MessageUnexpectedErrorText>"},
      {upload::kErrorTimeOut, u"<MessageUserSpecifiedTimeoutHasExpiredText>",
       u"<MessageUserSpecifiedTimeoutHasExpiredText>"},
      {upload::kErrorNothingSent, u"<MessageUnexpectedErrorText>", u"<MessageUnexpectedErrorText>"},
      {com::E_FAIL, u"<MessageUnexpectedErrorText>", u"<MessageUnexpectedErrorText>"},
  };
  const upload::FailureTexts texts = NamedTexts();
  for (const TextCase& c : cases) {
    // Streaming the code labels which row failed.
    EXPECT_EQ(upload::GetUploadErrorText(c.code, true, texts), c.debugOn) << c.code;
    EXPECT_EQ(upload::GetUploadErrorText(c.code, false, texts), c.debugOff) << c.code;
  }
}

struct AddressCase {
  const char16_t* address;
  const char16_t* page;
  const char16_t* expected;
  com::HRESULT recorded;  // the failure recorded for the thread, 0 for none
};

TEST(CanonizedUrlTest, ResolvesOrReturnsTheAddressUnchanged) {
  // Held for the whole test, across every case.
  Pixova::LibraryScope library;
  // Example: "up.php" against ".../gallery/page.html" replaces the last segment, giving
  // ".../gallery/up.php". With an empty page, an absolute https address passes with nothing
  // recorded, while relative or ftp addresses come back unchanged with a recorded code.
  const AddressCase cases[] = {
      {u".", u"http://site.test/gallery/page.html", u"http://site.test/gallery/page.html", 0},
      {u"up.php", u"http://site.test/gallery/page.html", u"http://site.test/gallery/up.php", 0},
      {u"https://other.test/x", u"", u"https://other.test/x", 0},
      {u".", u"", u".", upload::kErrorBadAddress},
      {u"ftp://site.test/in", u"", u"ftp://site.test/in", upload::kErrorProtocol},
      {u"up.php", u"", u"up.php", upload::kErrorBadAddress},
  };
  for (const AddressCase& c : cases) {
    // Without clearing, a record left by an earlier row could pass or fail this row's check.
    Pixova::ExceptionManager::ClearException(Pixova::CurrentThreadId());
    EXPECT_EQ(upload::GetCanonizedUrl(c.address, c.page), c.expected)
        << com::Utf16ToUtf8(c.address);
    const auto recorded = Pixova::ExceptionManager::RecordedException(Pixova::CurrentThreadId());
    if (c.recorded == 0) {
      EXPECT_FALSE(recorded) << com::Utf16ToUtf8(c.address);
    } else {
      // ASSERT stops the test before the null record is dereferenced on the next line.
      ASSERT_TRUE(recorded) << com::Utf16ToUtf8(c.address);
      EXPECT_EQ(recorded->Code(), c.recorded);
    }
  }
}

}  // namespace
