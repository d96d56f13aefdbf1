/*
 * Builds the fixed codes and messages of the system exceptions that do not take them from the
 * caller. Each constructor hands its class name and type number up through the protected
 * constructors, so Exception stores the identity of the most derived class. Messages that name a
 * stream or file go through Named. Every formatted message passes through FormatText and so is cut
 * to kMaxMessageLength.
 */
#include "pixova/ErrorHandling/SystemExceptions.h"

#include "pixova/ErrorHandling/Win32Error.h"

namespace Pixova {
namespace {

// "... '%s'." with a name, the plain sentence without one.
std::u16string Named(std::u16string_view name, std::u16string_view withName,
                     std::u16string_view withoutName) {
  // For example, name "a.png" with "Unable to open file '%s'." gives "Unable to open file
  // 'a.png'.", while an empty name returns the plain sentence without formatting.
  return name.empty() ? std::u16string(withoutName) : FormatText(withName, {name});
}

}  // namespace

MemoryException::MemoryException(Location where)
    : SystemException({u"MemoryException", 2}, static_cast<HRESULT>(0x8007000E),
                      u"Unable to commit memory.", where) {}

Win32Exception::Win32Exception(std::uint32_t errorId, std::u16string_view context, Location where)
    : SystemException(
          {u"Win32Exception", 3}, static_cast<HRESULT>(0x80004005),
          [&] {
            // An id of 0 skips the lookup. ThrowWin32Exception passes 0 after it has already put
            // the system text into the context, so it gets the context alone.
            const std::u16string systemText = errorId ? Win32ErrorText(errorId) : std::u16string();
            // Formatting the context with "%s" still cuts it to kMaxMessageLength.
            if (systemText.empty()) return FormatText(u"%s", {context});
            // When a system text is found, the message names the context, the id as decimal text,
            // that text and the support contact.
            return FormatText(
                u"%s. WinAPI error occured (id=%s, text=%s). Please contact %s for details.",
                {context, ToText(static_cast<std::int64_t>(errorId)), systemText, kSupportContact});
          }(),
          where) {}

StreamSeekException::StreamSeekException(std::u16string_view name, Location where)
    : StreamException({u"StreamSeekException", 6}, -4122,
                      Named(name, u"Unable to seek stream '%s'.", u"Unable to seek the stream."),
                      where) {}

StreamReadException::StreamReadException(std::u16string_view name, Location where)
    : StreamException({u"StreamReadException", 7}, -4118,
                      Named(name, u"Unable to read data from stream '%s'.",
                            u"Unable to read data from stream."),
                      where) {}

StreamWriteException::StreamWriteException(std::u16string_view name, Location where)
    : StreamException(
          {u"StreamWriteException", 8}, -4119,
          Named(name, u"Unable to write data to stream '%s'.", u"Unable to write data to stream."),
          where) {}

StreamStatException::StreamStatException(std::u16string_view name, Location where)
    : StreamException({u"StreamStatException", 9}, -4123,
                      Named(name, u"Unable to get information about stream '%s'.",
                            u"Unable to get information about stream."),
                      where) {}

CreateTempFileException::CreateTempFileException(std::u16string_view name, Location where)
    : FileSystemException({u"CreateTempFileException", 11}, -4112,
                          Named(name, u"Unable to create temporary file '%s'.",
                                u"Unable to create temporary file."),
                          where) {}

FileCopyException::FileCopyException(std::u16string_view source, std::u16string_view target,
                                     Location where)
    : FileSystemException(
          {u"FileCopyException", 12}, -5615,
          !source.empty() && !target.empty()
              ? FormatText(u"Unable to copy '%s' file to '%s' file.", {source, target})
              : std::u16string(u"Error occured during copying files."),
          where) {}

FileWriteException::FileWriteException(std::u16string_view name, Location where)
    : FileSystemException(
          {u"FileWriteException", 19}, -4114,
          Named(name, u"Unable to write data to file '%s'.", u"Unable to write data to file."),
          where) {}

FileOpenException::FileOpenException(std::u16string_view name, Location where)
    : FileSystemException({u"FileOpenException", 13}, -4113,
                          Named(name, u"Unable to open file '%s'.", u"Unable to open file."),
                          where) {}

ThreadCannotBeCreatedException::ThreadCannotBeCreatedException(Location where)
    : ThreadException({u"ThreadCannotBeCreatedException", 49}, -5624, u"Unable to create thread.",
                      where) {}

ThreadAlreadyStartedException::ThreadAlreadyStartedException(Location where)
    : ThreadException({u"ThreadAlreadyStartedException", 50}, -5624, u"Thread is already started.",
                      where) {}

ThreadCannotBeTerminatedException::ThreadCannotBeTerminatedException(Location where)
    : ThreadException({u"ThreadCannotBeTerminatedException", 51}, -5624,
                      u"Thread cannot be terminated.", where) {}

OverflowException::OverflowException(std::u16string_view text, Location where)
    : SystemException(
          {u"OverflowException", 53}, -4104,
          text.empty() ? std::u16string(u"An overflow error occured.") : FormatText(u"%s", {text}),
          where) {}

}  // namespace Pixova
