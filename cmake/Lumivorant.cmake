# Helpers for the three kinds of unit: engine libraries, tests and benchmarks.

find_package(PkgConfig REQUIRED)

# No warning is switched off tree-wide: a false positive of the compiler is silenced where it
# occurs, with a comment naming the GCC bug.
set(LV_WARNINGS -Wall -Wextra -Wpedantic)
set(LV_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)

add_library(lv_options INTERFACE)
target_compile_options(lv_options INTERFACE ${LV_WARNINGS})
# The source folder is a generated header, not a definition on every compile line, so that
# checkouts in other folders share compiler caches; only the few files that use it include it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/SourceDir.hpp.in ${CMAKE_BINARY_DIR}/generated/SourceDir.hpp
               @ONLY)
target_include_directories(lv_options INTERFACE ${LV_SOURCE_ROOT} ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(lv_options INTERFACE LV_VERSION_STRING="${PROJECT_VERSION}")
if(CMAKE_BUILD_TYPE STREQUAL "Release" OR CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  target_compile_options(lv_options INTERFACE -O3)
endif()
if(LV_SANITIZE)
  target_compile_options(lv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  target_link_options(lv_options INTERFACE -fsanitize=address,undefined)
endif()
# ThreadSanitizer for the concurrency tests (queues, the parallel helper, batch conversion).
option(LV_TSAN "Build with ThreadSanitizer" OFF)
if(LV_TSAN)
  if(LV_SANITIZE)
    message(FATAL_ERROR "LV_TSAN and LV_SANITIZE cannot be combined")
  endif()
  target_compile_options(lv_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(lv_options INTERFACE -fsanitize=thread)
  # The kernels' clones are chosen by resolvers the loader runs before ThreadSanitizer is set
  # up; instrumented, they crash every program that links the kernels at start.
  target_compile_definitions(lv_options INTERFACE LV_NO_KERNEL_CLONES)
endif()
# Fuzzing: every engine library gets coverage for libFuzzer and the sanitizers (fuzz/CMakeLists.txt
# links the targets). Clang instruments natively; GCC's trace-pc coverage goes through
# fuzz/CoverageShim.c.
if(LV_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(LV_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
  else()
    set(LV_FUZZ_COVERAGE -fsanitize-coverage=trace-pc)
  endif()
  target_compile_options(lv_options INTERFACE ${LV_FUZZ_COVERAGE} -fsanitize=address,undefined
                                              -fno-sanitize-recover=undefined -fno-omit-frame-pointer
                                              -O1 -g)
  target_link_options(lv_options INTERFACE -fsanitize=address,undefined)
endif()

# Imports a pkg-config module as the target lv::<name> (system includes, so their warnings stay theirs).
function(lv_pkg name module)
  if(NOT TARGET lv::${name})
    pkg_check_modules(LVPKG_${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
    add_library(lv::${name} ALIAS PkgConfig::LVPKG_${name})
  endif()
endfunction()

# lv_pkg_opened(<target> <name>...): the headers of the modules lv::<name> without their libraries,
# which the program opens itself when it first needs them (platform/imageio/CodecLibraries.cpp);
# LV_<NAME>_LIBRARY names each library's file as the loader knows it (its SONAME).
function(lv_pkg_opened target)
  foreach(name ${ARGN})
    get_target_property(includes PkgConfig::LVPKG_${name} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(options PkgConfig::LVPKG_${name} INTERFACE_COMPILE_OPTIONS)
    get_target_property(libraries PkgConfig::LVPKG_${name} INTERFACE_LINK_LIBRARIES)
    if(includes)
      target_include_directories(${target} SYSTEM PRIVATE ${includes})
    endif()
    if(options)
      target_compile_options(${target} PRIVATE ${options})
    endif()
    list(GET libraries 0 file)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump ERROR_QUIET)
    if(NOT dump MATCHES "SONAME +([^ \n]+)")
      message(FATAL_ERROR "${file} names no SONAME to open it by")
    endif()
    string(TOUPPER ${name} upper)
    target_compile_definitions(${target} PRIVATE LV_${upper}_LIBRARY="${CMAKE_MATCH_1}")
  endforeach()
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()

# lv_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static engine library; DEPS are linked publicly.
function(lv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC lv_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# lv_test(<name> SOURCES ... DEPS ...): one GoogleTest executable, each test registered with CTest.
function(lv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lv_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(environment "QT_QPA_PLATFORM=offscreen;LV_TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp")
  if(LV_TSAN)
    list(APPEND environment
      "TSAN_OPTIONS=halt_on_error=1 suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan-suppressions.txt")
  endif()
  # Escaped, or the discovered tests would take only the first variable.
  string(REPLACE ";" "\\;" environment "${environment}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${environment}")
endfunction()

# lv_benchmark(<name> SOURCES ... DEPS ...): a Google Benchmark program (never run as a test).
function(lv_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lv_options ${ARG_DEPS} benchmark::benchmark)
endfunction()

function(lv_add_if_present dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
  endif()
endfunction()
