# The native 64-bit build of the back end (presets backend and backendrelease): the portable
# libraries it shares with the client, the server, its tests and its benchmarks. No -m32:
# a server has no reason to be 32-bit, and its tests run without emulation.
option(QUORVEL_SANITIZE "AddressSanitizer and UBSan" ON)
if(QUORVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
include(cmake/Testing.cmake)
include(cmake/Subdirs.cmake)
foreach(_lib bus requests localdata vocabulary)
  add_subdirectory(src/${_lib})
endforeach()
add_subdirectory(backend)
# The client's gateway connections, which the server's tests run against the real server.
add_subdirectory(modules/communication/core)
if(QUORVEL_SANITIZE)
  add_subdirectory(tests/backend)
else()
  add_subdirectory(bench/backend)
endif()
