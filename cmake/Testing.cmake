# GoogleTest from the machine's source package, built with this build's flags
# (both -m32 native and the MinGW cross build).
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# quorvel_test(name SOURCES ... LIBS ...): one test binary, one ctest entry.
# Windows binaries run under Wine through cmake/wine-run.sh (the crosscompiling
# emulator), with the program directory on the DLL search path.
function(quorvel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(WIN32)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUORVEL_TEST_BIN})
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY ${QUORVEL_DIST})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QUORVEL_DIST=${QUORVEL_DIST};QUORVEL_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts")
    if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/win32/")
      # Window tests share the Wine desktop of their prefix (cursor, focus, capture):
      # one at a time, beside the tests that open no window.
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_desktop)
    endif()
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    # ASAN_OPTIONS comes from the caller: scripts/test turns leak detection off where
    # the 32-bit tests run under CPU emulation, which LeakSanitizer cannot trace.
  endif()
endfunction()
