/*
 * Runs one command body and turns any exception escaping it into a single line on standard error
 * and exit status 1; a normal return passes the body's own status through.
 */
#include <cstdio>
#include <exception>
#include <new>

#include "apps/pixova/Commands.h"
#include "pixova/ErrorHandling/Exception.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace pixova_cli {

int ReportFailures(command_line::CommandFunction body, std::span<const std::string_view> args) {
  try {
    return body(args);
  } catch (const PlainFailure& failure) {
    std::fprintf(stderr, "pixova: %s\n", failure.what());
  } catch (const Pixova::Exception& failure) {
    std::fprintf(stderr, "%s\n", failure.Describe().c_str());
  } catch (const std::bad_alloc&) {
    // bad_alloc is caught before std::exception, its base class, so it is reported as the
    // library's memory failure.
    std::fprintf(stderr, "%s\n", Pixova::MemoryException().Describe().c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "UnexpectedException: %s\n", failure.what());
  } catch (...) {
    std::fprintf(stderr, "UnexpectedException: unknown failure\n");
  }
  return 1;
}

}  // namespace pixova_cli
