// Linked into every test program of the sanitizer build (SENDORA_SANITIZE), so that ctest,
// the test discovery at build time and a test run by hand all use the same options.

// The leak suppressions of the libraries we do not build, from the file beside this one.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" SENDORA_LSAN_SUPPRESSIONS;
}

// A finding names the whole call chain, not only the line it was found on.
extern "C" const char* __ubsan_default_options() {
  return "print_stacktrace=1";
}
