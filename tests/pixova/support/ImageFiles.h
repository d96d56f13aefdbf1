#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace com {
class IStream;
}

namespace pixova_test {

// The shell helpers of every test, for the tests of the imaging library.
using testsupport::Quote;
using testsupport::Run;
using testsupport::RunCommand;
// Whether a tool is on the PATH.
bool HaveTool(const std::string& name);

// A decoded Netpbm image (P5, P6 or P7): rows of width * depth bytes, top-down.
struct Netpbm {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 0;
  // The file's own; `pixels` are brought to 0..255 whatever it is.
  std::uint32_t maxval = 0;
  std::vector<std::uint8_t> pixels;
};
// Reads a P5, P6 or P7 file of any MAXVAL into 8-bit samples; fails the test on anything else.
Netpbm ReadNetpbm(const std::string& path);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Everything in the stream, read from its start.
std::vector<std::uint8_t> StreamBytes(com::IStream& stream);

// The sample folder of the shared test data, or empty when it is absent.
std::string TestDataDir(const std::string& folder);
// Whether the run must have the shared test data: SENDORA_REQUIRE_TESTDATA is set (CI sets it),
// so that a missing folder or file fails the test instead of skipping it unnoticed.
bool TestDataRequired();
// The pixova program in the build tree.
std::string PixovaProgram();

}  // namespace pixova_test

// Leaves the test when a sample of the shared test data is absent: a skip on a developer's
// machine without the data, a failure where the data is required.
#define SKIP_WITHOUT_TESTDATA(what)                                                    \
  do {                                                                                 \
    if (::pixova_test::TestDataRequired()) {                                           \
      FAIL() << "shared test data missing under " SENDORA_TESTDATA_DIR ": " << (what); \
    }                                                                                  \
    GTEST_SKIP() << "shared test data absent: " << (what);                             \
  } while (false)
