# Instrumented builds, each in a build folder of its own:
#   JELLYRUN_SANITIZE  the whole project and its tests under AddressSanitizer (leaks included)
#                      and UndefinedBehaviorSanitizer; any report ends the process (scripts/test --sanitize)
#   JELLYRUN_FUZZ      the same instrumentation plus libFuzzer's coverage, for the fuzz targets in
#                      tests/fuzz (clang only; scripts/fuzz)
option(JELLYRUN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(JELLYRUN_FUZZ "Build the libFuzzer targets of tests/fuzz (clang)" OFF)

set(JELLYRUN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
if(JELLYRUN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "JELLYRUN_FUZZ needs clang (configure with CXX=clang++ CC=clang)")
  endif()
  add_compile_options(${JELLYRUN_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=address,undefined)
elseif(JELLYRUN_SANITIZE)
  # -O1 with line tables only: about half the compile time of -O2 -g, still fast enough to run
  # the whole suite, and every report still names file and line.
  add_compile_options(${JELLYRUN_SANITIZER_FLAGS} -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
endif()

# Seconds a test may take: whole autopilot runs take several times longer instrumented.
if(JELLYRUN_SANITIZE)
  set(JELLYRUN_TEST_TIMEOUT 1200)
else()
  set(JELLYRUN_TEST_TIMEOUT 300)
endif()
