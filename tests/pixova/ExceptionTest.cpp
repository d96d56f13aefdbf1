/*
 * Tests the exception classes, their codes, class names, type numbers and message texts, and the
 * per-thread ExceptionManager that records the last library failure. ThrowWin32Exception and
 * ThrowErrnoException choose a class from an error id, and Raise throws and records.
 * PassLibraryExceptions and CatchAll turn foreign exceptions into UnexpectedException. SetUp
 * clears the current thread's record so each test starts with nothing recorded, and the last test
 * starts and stops the library itself to show raising without a manager.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/ErrorHandling/Win32Error.h"

namespace Pixova {
namespace {

class ExceptionTest : public ::testing::Test {
 protected:
  // Records persist per thread between tests, so a stale record from an earlier test would break
  // the Recorded checks.
  void SetUp() override { ExceptionManager::ClearException(CurrentThreadId()); }
  LibraryScope library_;
};

// Returns an empty optional when nothing is recorded for the calling thread.
std::optional<Exception> Recorded() {
  return ExceptionManager::RecordedException(CurrentThreadId());
}

TEST_F(ExceptionTest, ClassesCarryTheirCodeNameNumberAndMessage) {
  // Several classes share one code, such as ArgumentException and ArgumentOutOfRangeException;
  // there the class name and type number tell them apart, 31 against 33.
  struct Case {
    Exception exception;
    HRESULT code;
    std::u16string_view className;
    std::uint32_t type;
    std::u16string_view message;
  } cases[] = {
      {MemoryException(), HRESULT(0x8007000E), u"MemoryException", 2, u"Unable to commit memory."},
      {OverflowException(), -4104, u"OverflowException", 53, u"An overflow error occured."},
      {StreamSeekException(u"a.jpg"), -4122, u"StreamSeekException", 6,
       u"Unable to seek stream 'a.jpg'."},
      {StreamSeekException(), -4122, u"StreamSeekException", 6, u"Unable to seek the stream."},
      {StreamStatException(), -4123, u"StreamStatException", 9,
       u"Unable to get information about stream."},
      {FileCopyException(u"a", u"b"), -5615, u"FileCopyException", 12,
       u"Unable to copy 'a' file to 'b' file."},
      {FileCopyException(u"a"), -5615, u"FileCopyException", 12,
       u"Error occured during copying files."},
      {FileOpenException(u"x.png"), -4113, u"FileOpenException", 13,
       u"Unable to open file 'x.png'."},
      {FileOpenException(-3, u"own"), -3, u"FileOpenException", 13, u"own"},
      {ThreadAlreadyStartedException(), -5624, u"ThreadAlreadyStartedException", 50,
       u"Thread is already started."},
      {PaletteException(u"Web"), -55, u"PaletteException", 26,
       u"'Web' palette is not presented or empty."},
      {UnsupportedPixelFormatException(u"48bpp"), -22, u"UnsupportedPixelFormatException", 28,
       u"The specified pixel format is not supported (48bpp)."},
      {OutOfRangeException(), -5616, u"OutOfRangeException", 29, u"Object is out of range."},
      {ArgumentException(), HRESULT(0x80070057), u"ArgumentException", 31,
       u"Argument has an unappropriate value."},
      {ArgumentException(u"uintIndex"), HRESULT(0x80070057), u"ArgumentException", 31,
       u"Argument has an unappropriate value (uintIndex).."},
      {ArgumentException(u"x", u"must be even"), HRESULT(0x80070057), u"ArgumentException", 31,
       u"Argument has an unappropriate value (x). (must be even)."},
      {ArgumentNullPointerException(), HRESULT(0x80004003), u"ArgumentNullPointerException", 32,
       u"Argument is null pointer."},
      {ArgumentNullPointerException(u"pItem"), HRESULT(0x80004003), u"ArgumentNullPointerException",
       32, u"Argument is null pointer (pItem)."},
      {ArgumentOutOfRangeException(), HRESULT(0x80070057), u"ArgumentOutOfRangeException", 33,
       u"Argument is out of range."},
      {ArgumentOutOfRangeException(u"Width"), HRESULT(0x80070057), u"ArgumentOutOfRangeException",
       33, u"Argument is out of range (Width)."},
      {ArgumentOutOfRangeException(u"Width", u"too wide"), HRESULT(0x80070057),
       u"ArgumentOutOfRangeException", 33, u"Argument 'Width' is out of range (too wide)."},
      {ArgumentOutOfRangeException({}, u"too wide"), HRESULT(0x80070057),
       u"ArgumentOutOfRangeException", 33, u"Argument is out of range (too wide)."},
      {ArgumentOutOfRangeException(u"q", 101, 0, 100), HRESULT(0x80070057),
       u"ArgumentOutOfRangeException", 33,
       u"Argument 'q' is out of range. Current value is 101, but correct interval for the "
       u"argument is [0, 100]."},
      {ArgumentOutOfRangeException(u"r", 1.5, 0.25, 1.0), HRESULT(0x80070057),
       u"ArgumentOutOfRangeException", 33,
       u"Argument 'r' is out of range. Current value is 1.50, but correct interval for the "
       u"argument is [0.25, 1.00]."},
      {NotInitializedException(), -15, u"NotInitializedException", 34,
       u"The object is not initialized."},
      {NotInitializedException(u"DataItem", u"Set a value first."), -15, u"NotInitializedException",
       34, u"DataItem is not initialized. Set a value first."},
      {InvalidTypeCastException(u"v", u"int"), -4126, u"InvalidTypeCastException", 35,
       u"Unable to cast variable v to type int."},
      {InvalidTypeCastException(u"v"), -4126, u"InvalidTypeCastException", 35,
       u"Unable to cast variable v."},
      {InvalidTypeCastException(), -4126, u"InvalidTypeCastException", 35,
       u"Invalid type cast operation."},
      {TimeOutException(), -18, u"TimeOutException", 36, u"Timeout is exceeded."},
      {AbortedException(), -6, u"AbortedException", 37, u"Operation is aborted."},
      {JpegMarkerException(), HRESULT(0x80004005), u"JpegMarkerException", 39,
       u"Error occured during processing JPEG-marker."},
      {MediaCorruptedException(), -4115, u"MediaCorruptedException", 42,
       u"Unable to open media due to damage."},
      {MultiFrameException(), -5623, u"MultiFrameException", 47,
       u"Too many frames try to be saved to media format."},
      {UploadException(-21551, u"status"), -21551, u"UploadException", 52, u"status"},
      {Win32Exception(0, u"context only"), HRESULT(0x80004005), u"Win32Exception", 3,
       u"context only"},
  };
  // Constructors given fewer arguments fall back to a generic text, and numeric ranges print
  // integers as they are and doubles with two decimals, so 1.5 reads as 1.50.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.className.begin(), c.className.end()));
    EXPECT_EQ(c.exception.Code(), c.code);
    EXPECT_EQ(c.exception.ClassName(), c.className);
    EXPECT_EQ(c.exception.TypeNumber(), c.type);
    EXPECT_EQ(c.exception.Message(), c.message);
  }
}

TEST_F(ExceptionTest, UnexpectedAndWin32TextsNameTheSupportContact) {
  const UnexpectedException plain;
  // rfind with position 0 returning 0 checks that the message starts with the text.
  EXPECT_EQ(plain.Message().rfind(
                u"Some unexpected error occured. If you see this message, please contact ", 0),
            0u);
  const UnexpectedException detailed(u"disk gone");
  // Extra detail is appended after ". Additional info: ".
  EXPECT_TRUE(detailed.Message().ends_with(u". Additional info: disk gone"));
  // The Win32 text is the given context followed by the id and the system text; kSupportContact
  // must appear in it too.
  const Win32Exception win32(kErrorAccessDenied, u"Unable to open file 'a'.");
  EXPECT_EQ(
      win32.Message().rfind(u"Unable to open file 'a'.. WinAPI error occured (id=5, text=", 0), 0u);
  EXPECT_NE(win32.Message().find(kSupportContact), std::u16string::npos);
}

TEST_F(ExceptionTest, LocationIsTheRaisingFunctionOrUndefined) {
  // Set just before the construction, because the exception records the line where it is created.
  const int line = __LINE__ + 1;
  const MediaCorruptedException here;
  // The method is the fully qualified name of gtest's test body, with the anonymous namespace
  // spelled {anonymous}.
  EXPECT_EQ(
      here.Method(),
      u"Pixova::{anonymous}::ExceptionTest_LocationIsTheRaisingFunctionOrUndefined_Test::TestBody");
  EXPECT_TRUE(here.File().ends_with(u"tests/pixova/ExceptionTest.cpp"));
  EXPECT_EQ(here.Line(), line);
  // Location::Undefined keeps only the line, and method and file read "undefined".
  const Exception nowhere(-1, u"m", Location::Undefined(42));
  EXPECT_EQ(nowhere.Method(), u"undefined");
  EXPECT_EQ(nowhere.File(), u"undefined");
  EXPECT_EQ(nowhere.Line(), 42);
}

TEST_F(ExceptionTest, LongMessagesAreCutNeverOverrun) {
  const std::u16string huge(10000, u'x');
  const FileOpenException e(huge);
  // The message is cut to kMaxMessageLength and still opens with the normal text.
  EXPECT_EQ(e.Message().size(), kMaxMessageLength);
  EXPECT_EQ(e.Message().rfind(u"Unable to open file 'xxx", 0), 0u);
}

TEST_F(ExceptionTest, CopyAsRootKeepsClassNameAndNumber) {
  // Copying into the base Exception keeps class name, type number and code.
  const Exception root = MediaCorruptedException();
  EXPECT_EQ(root.ClassName(), u"MediaCorruptedException");
  EXPECT_EQ(root.TypeNumber(), 42u);
  EXPECT_EQ(root.Code(), -4115);
}

TEST_F(ExceptionTest, ThrowWin32ExceptionMapsIdsThroughTheTree) {
  // Id 0 means no error: nothing is thrown and nothing is recorded.
  ThrowWin32Exception(0, u"nothing");
  EXPECT_FALSE(Recorded());

  try {
    // Access denied becomes AccessDeniedException, which derives from both FileOpenException and
    // IoException, and its Method names ThrowWin32Exception rather than this test.
    ThrowWin32Exception(kErrorAccessDenied, u"Unable to open file 'a'.");
    FAIL() << "nothing thrown";
  } catch (const FileOpenException& e) {  // a base class catches it
    EXPECT_EQ(e.ClassName(), u"AccessDeniedException");
    EXPECT_EQ(e.TypeNumber(), 16u);
    EXPECT_EQ(e.Code(), -9);
    EXPECT_EQ(e.Method(), u"Pixova::ThrowWin32Exception");
    EXPECT_EQ(e.Message().rfind(u"Unable to open file 'a'. ", 0), 0u);
  }
  EXPECT_THROW(ThrowWin32Exception(kErrorAccessDenied, u"c"), IoException);

  // Ids with no mapping, such as 112, fall back to Win32Exception, and each thrown exception is
  // also recorded with the same class.
  struct Case {
    std::uint32_t id;
    std::u16string_view className;
    HRESULT code;
  } cases[] = {
      {2, u"FileNotFoundException", -7},     {3, u"PathNotFoundException", -21545},
      {5, u"AccessDeniedException", -9},     {123, u"InvalidNameException", -21544},
      {183, u"CreateFileException", -21544}, {112, u"Win32Exception", HRESULT(0x80004005)},
  };
  for (const auto& c : cases) {
    try {
      ThrowWin32Exception(c.id, u"ctx");
      ADD_FAILURE() << c.id;
    } catch (const Exception& e) {
      // Catching the base Exception lets one handler check every mapped class.
      EXPECT_EQ(e.ClassName(), c.className) << c.id;
      EXPECT_EQ(e.Code(), c.code) << c.id;
      ASSERT_TRUE(Recorded());
      EXPECT_EQ(Recorded()->ClassName(), c.className);
    }
  }
}

TEST_F(ExceptionTest, ErrnoValuesMapOntoWin32Ids) {
  EXPECT_EQ(Win32ErrorFromErrno(ENOENT), 2u);
  EXPECT_EQ(Win32ErrorFromErrno(ENOTDIR), 3u);
  EXPECT_EQ(Win32ErrorFromErrno(EACCES), 5u);
  EXPECT_EQ(Win32ErrorFromErrno(ENAMETOOLONG), 123u);
  EXPECT_EQ(Win32ErrorFromErrno(EEXIST), 183u);
  EXPECT_THROW(ThrowErrnoException(ENOENT, u"x"), FileNotFoundException);
  // An errno without a Win32 twin still reports its own text.
  try {
    // The message must be longer than the context plus a space, so some errno text follows it.
    ThrowErrnoException(EXDEV, u"Unable to move.");
  } catch (const Win32Exception& e) {
    EXPECT_GT(e.Message().size(), std::u16string_view(u"Unable to move. ").size());
  }
}

TEST_F(ExceptionTest, ManagerKeepsOnlyTheLastRecordPerThread) {
  const ThreadId self = CurrentThreadId();
  // A second push replaces the first.
  ExceptionManager::PushException(self, TimeOutException());
  ExceptionManager::PushException(self, AbortedException());
  EXPECT_EQ(Recorded()->ClassName(), u"AbortedException");

  // A foreign failure does not hide the more precise recorded one.
  ExceptionManager::PushStdException(self);
  EXPECT_EQ(Recorded()->ClassName(), u"AbortedException");

  ExceptionManager::ClearException(self);
  EXPECT_FALSE(Recorded());
  // With nothing recorded, PushStdException records an UnexpectedException located in itself.
  ExceptionManager::PushStdException(self);
  ASSERT_TRUE(Recorded());
  EXPECT_EQ(Recorded()->ClassName(), u"UnexpectedException");
  EXPECT_EQ(Recorded()->Message().rfind(u"Some unexpected error occured.", 0), 0u);
  EXPECT_EQ(Recorded()->Method(), u"Pixova::ExceptionManager::PushStdException");

  // Threads never see each other's records.
  std::optional<Exception> seen_elsewhere;
  // A new thread has its own empty record even while this thread holds one.
  std::thread([&] {
    seen_elsewhere = ExceptionManager::RecordedException(CurrentThreadId());
  }).join();
  EXPECT_FALSE(seen_elsewhere);
}

TEST_F(ExceptionTest, PassLibraryExceptionsKeepsClassesAndWrapsForeignOnes) {
  // When nothing is thrown, the lambda's return value passes straight through.
  EXPECT_EQ(PassLibraryExceptions([] { return 5; }), 5);
  try {
    PassLibraryExceptions([] {
      // Clean-up on the way out records another failure; the original stays the record.
      struct Cleanup {
        // Runs during stack unwinding after Raise, so it pushes while the original failure is
        // still in flight.
        ~Cleanup() { ExceptionManager::PushException(CurrentThreadId(), TimeOutException()); }
      } cleanup;
      Raise(MediaCorruptedException());
    });
    FAIL();
  } catch (const MediaProviderException& e) {
    EXPECT_EQ(e.ClassName(), u"MediaCorruptedException");
  }
  // The destructor's later push did not replace the record.
  EXPECT_EQ(Recorded()->ClassName(), u"MediaCorruptedException");

  try {
    // A standard exception becomes UnexpectedException with its what() text appended.
    PassLibraryExceptions([] { throw std::runtime_error("boom"); });
    FAIL();
  } catch (const UnexpectedException& e) {
    EXPECT_TRUE(e.Message().ends_with(u"Additional info: boom"));
  }
  EXPECT_EQ(Recorded()->ClassName(), u"UnexpectedException");

  // CatchAll returns true when nothing is thrown and false otherwise, recording even a thrown int
  // as UnexpectedException.
  EXPECT_TRUE(CatchAll([] {}));
  ExceptionManager::ClearException(CurrentThreadId());
  EXPECT_FALSE(CatchAll([] { throw 7; }));
  EXPECT_EQ(Recorded()->ClassName(), u"UnexpectedException");
}

TEST(Library, StartAndStopAreCountedAndSetLzw) {
  // LZW is switched off first to show that InitializeLibrary turns it on.
  SetLzwEnabled(false);
  InitializeLibrary();
  EXPECT_TRUE(IsLzwEnabled());
  // Starts and stops are counted: after two starts, one stop leaves the manager running and the
  // second shuts it down.
  InitializeLibrary();
  UninitializeLibrary();
  EXPECT_TRUE(ExceptionManager::IsInitialized());
  UninitializeLibrary();
  EXPECT_FALSE(ExceptionManager::IsInitialized());
  // Without a manager nothing is recorded, but raising still works.
  EXPECT_THROW(Raise(AbortedException()), AbortedException);
  EXPECT_FALSE(ExceptionManager::RecordedException(CurrentThreadId()));
}

}  // namespace
}  // namespace Pixova
