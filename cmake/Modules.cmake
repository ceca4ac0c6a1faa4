# quorvel_image_base(target): a fixed, distinct image base below 2 GB for a DLL of the
# 64-bit test build, so that Wine never relocates it high. No effect on the 32-bit build.
set_property(GLOBAL PROPERTY QUORVEL_NEXT_BASE 0)
function(quorvel_image_base target)
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    get_property(n GLOBAL PROPERTY QUORVEL_NEXT_BASE)
    math(EXPR base "0x20000000 + ${n} * 0x01000000" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR n "${n} + 1")
    set_property(GLOBAL PROPERTY QUORVEL_NEXT_BASE ${n})
    target_link_options(${target} PRIVATE -Wl,--image-base,${base})
  endif()
endfunction()

# quorvel_module(target SOURCES ... LIBS ... [DIR subdir] [TEST]): a module DLL in the
# program directory (Dlls\ unless DIR says otherwise), without the "lib" prefix. A TEST
# module goes beside the program directory instead (testmods\, a sibling of dist\ and
# testbin\): nothing the tests need ships.
function(quorvel_module target)
  cmake_parse_arguments(M "TEST" "DIR;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${M_SOURCES})
  target_link_libraries(${target} PRIVATE ${M_LIBS})
  if(NOT DEFINED M_DIR)
    set(M_DIR Dlls)
  endif()
  set(directory ${QUORVEL_DIST}/${M_DIR})
  if(M_TEST)
    set(directory ${QUORVEL_TEST_MODULES})
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${directory})
  if(M_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${M_OUTPUT_NAME})
  endif()
  quorvel_image_base(${target})
endfunction()
