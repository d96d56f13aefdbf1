#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Pixova {

// Win32 error ids that file operations report; errno values are mapped onto them so that
// callers see the same exceptions on every platform.
enum Win32Error : std::uint32_t {
  kErrorSuccess = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorWriteProtect = 19,
  kErrorSharingViolation = 32,
  kErrorHandleDiskFull = 39,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorDiskFull = 112,
  kErrorInvalidName = 123,
  kErrorDirNotEmpty = 145,
  kErrorAlreadyExists = 183,
  kErrorFilenameTooLong = 206,
};

std::uint32_t Win32ErrorFromErrno(int error);

// The system's text for a Win32 error id, or empty when there is none.
std::u16string Win32ErrorText(std::uint32_t errorId);

// Raises the exception that matches a Win32 error id (file not found, path not found,
// access denied, invalid name, already exists, or Win32Exception), located at
// "Pixova::ThrowWin32Exception". Returns when the id is 0.
void ThrowWin32Exception(std::uint32_t errorId, std::u16string_view context);

// The same for an errno value.
void ThrowErrnoException(int error, std::u16string_view context);

}  // namespace Pixova
