/*
 * Arranges the application exceptions as a class tree under Exception. Each branch class has a
 * public constructor that takes a code and a message and stamps its own identity, and a protected
 * one that takes an identity, so that a subclass reports its own name and number and not the
 * branch's. Leaf classes take only optional texts with empty defaults and build their messages in
 * the matching source file. UploadException sits outside this tree.
 */
#pragma once

#include "pixova/ErrorHandling/Exception.h"

// The application branch of the exception tree: arguments, media, metadata, state.

namespace Pixova {

class ApplicationException : public Exception {
 public:
  // Copies the message view into an owned string before passing it to Exception.
  ApplicationException(HRESULT code, std::u16string_view message, Location where = {})
      : Exception({u"ApplicationException", 20}, code, std::u16string(message), where) {}

 protected:
  // The message comes by value and is moved on, so texts built by subclasses are not copied again.
  ApplicationException(ExceptionIdentity identity, HRESULT code, std::u16string message,
                       const Location& where)
      : Exception(identity, code, std::move(message), where) {}
};

// CmException has no protected identity constructor, so any subclass would still report
// CmException's identity.
class CmException : public ApplicationException {
 public:
  CmException(HRESULT code, std::u16string_view message, Location where = {})
      : ApplicationException({u"CmException", 21}, code, std::u16string(message), where) {}
};

class CompressionTypeException : public ApplicationException {
 public:
  // Leaf constructors are explicit, so a Location or a string view cannot silently convert into an
  // exception.
  explicit CompressionTypeException(Location where = {});
};

class PaletteException : public ApplicationException {
 public:
  explicit PaletteException(std::u16string_view paletteName = {}, Location where = {});
};

class LzwException : public ApplicationException {
 public:
  explicit LzwException(Location where = {});
};

class UnsupportedPixelFormatException : public ApplicationException {
 public:
  explicit UnsupportedPixelFormatException(std::u16string_view detail = {}, Location where = {});
};

class OutOfRangeException : public ApplicationException {
 public:
  explicit OutOfRangeException(std::u16string_view objectName = {}, Location where = {});
};

class UnexpectedException : public ApplicationException {
 public:
  explicit UnexpectedException(std::u16string_view detail = {}, Location where = {});
};

// With every argument left at its default, this gives the generic "Argument has an unappropriate
// value." text.
class ArgumentException : public ApplicationException {
 public:
  explicit ArgumentException(std::u16string_view argumentName = {}, std::u16string_view detail = {},
                             Location where = {});

 protected:
  // Used by the null-pointer and out-of-range subclasses, which supply their own identity, code
  // and finished message.
  ArgumentException(ExceptionIdentity identity, HRESULT code, std::u16string message,
                    const Location& where)
      : ApplicationException(identity, code, std::move(message), where) {}
};

class ArgumentNullPointerException : public ArgumentException {
 public:
  explicit ArgumentNullPointerException(std::u16string_view argumentName = {}, Location where = {});
};

// There are four overloads: a name only, a name with a detail text, an int32 interval and a double
// interval. A call with a name and three int literals picks the int32 form.
class ArgumentOutOfRangeException : public ArgumentException {
 public:
  explicit ArgumentOutOfRangeException(std::u16string_view argumentName = {}, Location where = {});
  ArgumentOutOfRangeException(std::u16string_view argumentName, std::u16string_view detail,
                              Location where = {});
  ArgumentOutOfRangeException(std::u16string_view argumentName, std::int32_t value,
                              std::int32_t lower, std::int32_t upper, Location where = {});
  ArgumentOutOfRangeException(std::u16string_view argumentName, double value, double lower,
                              double upper, Location where = {});
};

// `extra` follows the generated sentence after a space; it is not put in parentheses.
class NotInitializedException : public ApplicationException {
 public:
  explicit NotInitializedException(std::u16string_view objectName = {},
                                   std::u16string_view extra = {}, Location where = {});
};

class InvalidTypeCastException : public ApplicationException {
 public:
  explicit InvalidTypeCastException(std::u16string_view variableName = {},
                                    std::u16string_view typeName = {}, Location where = {});
};

class TimeOutException : public ApplicationException {
 public:
  explicit TimeOutException(Location where = {});
};

class AbortedException : public ApplicationException {
 public:
  explicit AbortedException(Location where = {});
};

// This is the media branch. Subclasses use the protected constructor to keep their own identity.
class MediaProviderException : public ApplicationException {
 public:
  MediaProviderException(HRESULT code, std::u16string_view message, Location where = {})
      : ApplicationException({u"MediaProviderException", 38}, code, std::u16string(message),
                             where) {}

 protected:
  MediaProviderException(ExceptionIdentity identity, HRESULT code, std::u16string message,
                         const Location& where)
      : ApplicationException(identity, code, std::move(message), where) {}
};

class JpegMarkerException : public MediaProviderException {
 public:
  explicit JpegMarkerException(std::u16string_view text = {}, Location where = {});
};

class MediaUnsupportedException : public MediaProviderException {
 public:
  explicit MediaUnsupportedException(Location where = {});
};

class MediaCorruptedException : public MediaProviderException {
 public:
  explicit MediaCorruptedException(Location where = {});
};

// This is the metadata branch, built the same way as the media branch.
class MetaDataException : public ApplicationException {
 public:
  MetaDataException(HRESULT code, std::u16string_view message, Location where = {})
      : ApplicationException({u"MetaDataException", 44}, code, std::u16string(message), where) {}

 protected:
  MetaDataException(ExceptionIdentity identity, HRESULT code, std::u16string message,
                    const Location& where)
      : ApplicationException(identity, code, std::move(message), where) {}
};

class MetaDataReadingNotAllowedException : public MetaDataException {
 public:
  explicit MetaDataReadingNotAllowedException(Location where = {});
};

class MetaDataWritingNotAllowedException : public MetaDataException {
 public:
  explicit MetaDataWritingNotAllowedException(Location where = {});
};

class MultiFrameException : public MetaDataException {
 public:
  explicit MultiFrameException(Location where = {});
};

// Raised by the upload engine with its own result codes and texts.
class UploadException : public Exception {
 public:
  // Derives from Exception directly, so a handler that catches ApplicationException does not catch
  // it.
  UploadException(HRESULT code, std::u16string_view message, Location where = {})
      : Exception({u"UploadException", 52}, code, std::u16string(message), where) {}
};

}  // namespace Pixova
