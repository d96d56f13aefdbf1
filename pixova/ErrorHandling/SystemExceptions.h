/*
 * Declares the system branch of the exception tree. Each class here that has subclasses pairs a
 * public constructor, which stamps its own class name and type number, with a protected one that
 * passes a subclass's identity through unchanged. Exception finally stores whichever identity
 * arrives. Leaf classes that take only a name or a location build their code and message in
 * SystemExceptions.cpp.
 */
#pragma once

#include "pixova/ErrorHandling/Exception.h"

// The system branch of the exception tree: memory, Win32, I/O, threads, overflow.
// Pass-through classes store the code and message they are given; the others fix
// their code and build their message.

namespace Pixova {

// Type number 1. Its protected constructor is the path every subclass below takes to reach
// Exception.
class SystemException : public Exception {
 public:
  SystemException(HRESULT code, std::u16string_view message, Location where = {})
      : Exception({u"SystemException", 1}, code, std::u16string(message), where) {}

 protected:
  // Forwards the subclass identity unchanged; going through the public constructor instead would
  // stamp "SystemException" over it.
  SystemException(ExceptionIdentity identity, HRESULT code, std::u16string message,
                  const Location& where)
      : Exception(identity, code, std::move(message), where) {}
};

class MemoryException : public SystemException {
 public:
  // Type number 2, with a fixed code and message; only the location varies.
  explicit MemoryException(Location where = {});
};

class Win32Exception : public SystemException {
 public:
  // With an id other than 0 and a system text for it, the message names both; else the
  // message is the context alone.
  Win32Exception(std::uint32_t errorId, std::u16string_view context, Location where = {});
};

// Type number 4, the common base of stream and file-system failures.
class IoException : public SystemException {
 public:
  IoException(HRESULT code, std::u16string_view message, Location where = {})
      : SystemException({u"IoException", 4}, code, std::u16string(message), where) {}

 protected:
  IoException(ExceptionIdentity identity, HRESULT code, std::u16string message,
              const Location& where)
      : SystemException(identity, code, std::move(message), where) {}
};

// Type number 5. Its four subclasses fix their own code and build the message from an optional
// stream name.
class StreamException : public IoException {
 public:
  StreamException(HRESULT code, std::u16string_view message, Location where = {})
      : IoException({u"StreamException", 5}, code, std::u16string(message), where) {}

 protected:
  StreamException(ExceptionIdentity identity, HRESULT code, std::u16string message,
                  const Location& where)
      : IoException(identity, code, std::move(message), where) {}
};

class StreamSeekException : public StreamException {
 public:
  // An empty name gives the sentence without a name, as do the other name constructors below.
  explicit StreamSeekException(std::u16string_view streamName = {}, Location where = {});
};

class StreamReadException : public StreamException {
 public:
  explicit StreamReadException(std::u16string_view streamName = {}, Location where = {});
};

class StreamWriteException : public StreamException {
 public:
  explicit StreamWriteException(std::u16string_view streamName = {}, Location where = {});
};

class StreamStatException : public StreamException {
 public:
  explicit StreamStatException(std::u16string_view streamName = {}, Location where = {});
};

// Type number 10. Every exception that ThrowWin32Exception raises for a specific file error
// derives from it.
class FileSystemException : public IoException {
 public:
  FileSystemException(HRESULT code, std::u16string_view message, Location where = {})
      : IoException({u"FileSystemException", 10}, code, std::u16string(message), where) {}

 protected:
  FileSystemException(ExceptionIdentity identity, HRESULT code, std::u16string message,
                      const Location& where)
      : IoException(identity, code, std::move(message), where) {}
};

class CreateTempFileException : public FileSystemException {
 public:
  explicit CreateTempFileException(std::u16string_view fileName = {}, Location where = {});
};

class FileCopyException : public FileSystemException {
 public:
  // The named message is used only when both names are given.
  FileCopyException(std::u16string_view sourceName = {}, std::u16string_view targetName = {},
                    Location where = {});
};

// Type number 18, with code and message from the caller. ThrowWin32Exception raises it for
// kErrorAlreadyExists.
class CreateFileException : public FileSystemException {
 public:
  CreateFileException(HRESULT code, std::u16string_view message, Location where = {})
      : FileSystemException({u"CreateFileException", 18}, code, std::u16string(message), where) {}
};

class FileWriteException : public FileSystemException {
 public:
  explicit FileWriteException(std::u16string_view fileName = {}, Location where = {});
};

// Both public constructors use type number 13. The name constructor fixes the code, and the other
// takes it from the caller.
class FileOpenException : public FileSystemException {
 public:
  FileOpenException(HRESULT code, std::u16string_view message, Location where = {})
      : FileSystemException({u"FileOpenException", 13}, code, std::u16string(message), where) {}
  explicit FileOpenException(std::u16string_view fileName = {}, Location where = {});

 protected:
  // Lets the four subclasses below, type numbers 14 to 17, keep their own identity while still
  // being caught as FileOpenException.
  FileOpenException(ExceptionIdentity identity, HRESULT code, std::u16string message,
                    const Location& where)
      : FileSystemException(identity, code, std::move(message), where) {}
};

// ThrowWin32Exception raises this and its three siblings below, with the system text already in
// the message.
class FileNotFoundException : public FileOpenException {
 public:
  FileNotFoundException(HRESULT code, std::u16string_view message, Location where = {})
      : FileOpenException({u"FileNotFoundException", 14}, code, std::u16string(message), where) {}
};

class PathNotFoundException : public FileOpenException {
 public:
  PathNotFoundException(HRESULT code, std::u16string_view message, Location where = {})
      : FileOpenException({u"PathNotFoundException", 15}, code, std::u16string(message), where) {}
};

class AccessDeniedException : public FileOpenException {
 public:
  AccessDeniedException(HRESULT code, std::u16string_view message, Location where = {})
      : FileOpenException({u"AccessDeniedException", 16}, code, std::u16string(message), where) {}
};

class InvalidNameException : public FileOpenException {
 public:
  InvalidNameException(HRESULT code, std::u16string_view message, Location where = {})
      : FileOpenException({u"InvalidNameException", 17}, code, std::u16string(message), where) {}
};

// Type number 48. Its three subclasses below, numbers 49 to 51, have fixed messages.
class ThreadException : public SystemException {
 public:
  ThreadException(HRESULT code, std::u16string_view message, Location where = {})
      : SystemException({u"ThreadException", 48}, code, std::u16string(message), where) {}

 protected:
  ThreadException(ExceptionIdentity identity, HRESULT code, std::u16string message,
                  const Location& where)
      : SystemException(identity, code, std::move(message), where) {}
};

class ThreadCannotBeCreatedException : public ThreadException {
 public:
  explicit ThreadCannotBeCreatedException(Location where = {});
};

class ThreadAlreadyStartedException : public ThreadException {
 public:
  explicit ThreadAlreadyStartedException(Location where = {});
};

class ThreadCannotBeTerminatedException : public ThreadException {
 public:
  explicit ThreadCannotBeTerminatedException(Location where = {});
};

class OverflowException : public SystemException {
 public:
  // Type number 53. An empty text gives a generic overflow sentence.
  explicit OverflowException(std::u16string_view text = {}, Location where = {});
};

}  // namespace Pixova
