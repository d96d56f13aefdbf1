#pragma once

#include <cstdint>
#include <string>

#include "upload/ItemPreparer.h"
#include "upload/ProgressFormat.h"
#include "upload/UploadWeights.h"

namespace upload {

// The texts shown when a session ends without success, one per kind of failure
// (MessageUploadCancelledText, MessageServerNotFoundText, ...).
struct FailureTexts {
  std::u16string cancelled;
  std::u16string noInternetSession;
  std::u16string cannotConnect;
  std::u16string serverNotFound;
  std::u16string uploadFailed;
  std::u16string timeOutExpired;
  std::u16string redirect;
  std::u16string unexpected;
};

// The progress dialog's lines (ProgressDialog...Text) and the unit words of its figures.
struct ProgressTexts {
  std::u16string preparingData;
  std::u16string waitingForResponse;
  std::u16string sent;
  std::u16string waitingForRetry;
  std::u16string estimatedTime;
  SizeUnits sizeUnits;
  DurationUnits durationUnits;
};

// Every property of the control that an upload reads, taken once on the window thread when
// a session starts (after BeforeUpload, whose handler may still change them). The session,
// its worker and the handling of its notices read this copy only: a page that changes a
// property while files are on their way changes the next session, never the one running,
// whose packages keep the numbering they started with.
struct UploadSettings {
  std::u16string action;
  std::u16string additionalFormName;
  std::u16string redirectUrl;
  // Files per request; kAllFilesInOnePackage for one request with every file.
  std::int32_t filesPerPackage = kAllFilesInOnePackage;
  // Attempts of one package, the first included, and the wait before each further one.
  std::int32_t autoRecoverMaxTries = 1;
  std::int32_t autoRecoverTimeOutMs = 0;
  // The transport's inactivity limit; 0 waits for ever.
  std::uint32_t timeOutMs = 0;
  // The code page of the text sent (65001 is UTF-8).
  std::uint32_t codePage = 65001;
  // The tus endpoint large files go to first (empty: none), and the smallest such file.
  std::u16string resumableUploadUrl;
  std::int64_t resumableUploadMinFileSize = 10 << 20;
  PrepareSettings prepare;

  bool silentMode = false;
  bool showDebugWindow = false;
  bool showUploadCompleteMessage = false;
  bool uncheckUploadedFiles = false;
  std::u16string uploadCompleteText;
  ProgressTexts progress;
  FailureTexts failures;
};

}  // namespace upload
