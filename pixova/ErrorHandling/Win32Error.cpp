/*
 * Maps errno values onto a set of Win32 error ids, finds a system text for an id through
 * strerror_r, and raises the file exception that matches an id. The mapping table is read in both
 * directions: forward by errno and backward by id, with the first matching row winning.
 */
#include "pixova/ErrorHandling/Win32Error.h"

#include <cerrno>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

struct ErrnoMapping {
  int error;
  std::uint32_t win32;
};

// The first errno listed for an id supplies that id's text.
constexpr ErrnoMapping kErrnoMappings[] = {
    {ENOENT, kErrorFileNotFound},      {ENOTDIR, kErrorPathNotFound},
    {EMFILE, kErrorTooManyOpenFiles},  {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},       {EBADF, kErrorInvalidHandle},
    {ENOMEM, kErrorNotEnoughMemory},   {EROFS, kErrorWriteProtect},
    {EBUSY, kErrorSharingViolation},   {ENOSPC, kErrorDiskFull},
    {EINVAL, kErrorInvalidParameter},  {EILSEQ, kErrorInvalidName},
    {ENOTEMPTY, kErrorDirNotEmpty},    {EEXIST, kErrorAlreadyExists},
    {ENAMETOOLONG, kErrorInvalidName}, {EDQUOT, kErrorDiskFull},
};

}  // namespace

std::uint32_t Win32ErrorFromErrno(int error) {
  if (error == 0) return kErrorSuccess;
  for (const auto& mapping : kErrnoMappings) {
    if (mapping.error == error) return mapping.win32;
  }
  // Unmapped errno values stay distinguishable: 0x20000000 marks them as not Win32 ids.
  return 0x20000000u | static_cast<std::uint32_t>(error);
}

std::u16string Win32ErrorText(std::uint32_t errorId) {
  int error = 0;
  if (errorId & 0x20000000u) {
    // Clearing the marker bit gives back the errno, so 0x20000000 | 999 returns 999.
    error = static_cast<int>(errorId & ~0x20000000u);
  } else {
    for (const auto& mapping : kErrnoMappings) {
      if (mapping.win32 == errorId) {
        error = mapping.error;
        break;
      }
    }
  }
  // An id that has no row and no marker bit, such as kErrorFileExists, has no text.
  if (error == 0) return {};
  char buffer[256];
  // The GNU strerror_r returns a text pointer that need not point into buffer, so its result is
  // used rather than buffer.
  const char* text = ::strerror_r(error, buffer, sizeof buffer);
  return com::Utf8ToUtf16(text);
}

void ThrowWin32Exception(std::uint32_t errorId, std::u16string_view context) {
  if (errorId == kErrorSuccess) return;
  const std::u16string systemText = Win32ErrorText(errorId);
  const std::u16string message = systemText.empty() ? FormatText(u"%s", {context})
                                                    : FormatText(u"%s %s", {context, systemText});
  const Location where(u"Pixova::ThrowWin32Exception", u"pixova/ErrorHandling/Win32Error.cpp",
                       __LINE__);
  // Raise never returns, so no case falls through to the next.
  switch (errorId) {
    case kErrorFileNotFound:
      Raise(FileNotFoundException(-7, message, where));
    case kErrorPathNotFound:
      Raise(PathNotFoundException(-21545, message, where));
    case kErrorAccessDenied:
      Raise(AccessDeniedException(-9, message, where));
    case kErrorInvalidName:
      Raise(InvalidNameException(-21544, message, where));
    case kErrorAlreadyExists:
      Raise(CreateFileException(-21544, message, where));
    default:
      // Passing id 0 keeps Win32Exception from looking the text up again, because the message
      // already holds it.
      Raise(Win32Exception(0, message, where));
  }
}

void ThrowErrnoException(int error, std::u16string_view context) {
  // An errno of 0 maps to kErrorSuccess, so nothing is raised.
  ThrowWin32Exception(Win32ErrorFromErrno(error), context);
}

}  // namespace Pixova
