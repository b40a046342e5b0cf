# qbank_library(<name> <folder> [DEPS ...]): one library from every source of a folder.
function(qbank_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
  set(globs ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  foreach(sub ${ARG_SUBDIRS})
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${folder}/${sub}/*.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Every test program reuses one precompiled header of GoogleTest and the standard library, built
# with the test sources' own flags (a flag that differs, such as -pthread, makes gcc skip it).
# Test sources are compiled without UBSan's checks: the code under test keeps them, and in the
# tests' assertion templates they doubled the sanitizer build's time.
include(GoogleTest)
set(QBANK_TEST_COMPILE_OPTIONS -pthread)
# Read through the precompiled header, <string> stops counting as a system header for g++ 12's
# optimised builds, which then report the same false alarms on `"text" + s` as -Wstringop-overflow
# and -Warray-bounds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND QBANK_TEST_COMPILE_OPTIONS $<$<CONFIG:Release>:-Wno-stringop-overflow$<SEMICOLON>-Wno-array-bounds>)
endif()
if(QBANK_SANITIZE)
  list(APPEND QBANK_TEST_COMPILE_OPTIONS -fno-sanitize=undefined)
endif()
add_library(qbank_test_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/test_pch.cpp)
target_link_libraries(qbank_test_pch PUBLIC GTest::gtest GTest::gmock)
target_compile_options(qbank_test_pch PRIVATE ${QBANK_TEST_COMPILE_OPTIONS})
target_precompile_headers(qbank_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/test_pch.h)

# qbank_test(<name> SOURCES ... LIBS ... [LABELS ...] [LOCKS ...]): a GoogleTest program registered
# with ctest. LOCKS names ctest resource locks its tests hold (e.g. "keychain" for programs that
# touch the saved login, one keyring item shared by the whole machine's session).
function(qbank_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE ${QBANK_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM qbank_test_pch)
  add_dependencies(${name} bundle)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set(props LABELS "${ARG_LABELS}" TIMEOUT 300)
  if(ARG_LOCKS)
    list(APPEND props RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# qbank_fuzz(<target> LIBS <libs>): the fuzz target tests/fuzz/<target>.cpp, which defines
# LLVMFuzzerTestOneInput. Every build makes `fuzz_replay_<target>` and the ctest test
# `fuzz_<target>`, which runs the function over each file of tests/fuzz/corpus/<target>/ (the
# seeds and every input that once failed). With QBANK_FUZZ (clang, `./dev fuzz`) it makes the
# libFuzzer program `fuzz_<target>` instead.
function(qbank_fuzz name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(src ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}.cpp)
  set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  if(QBANK_FUZZ)
    add_executable(fuzz_${name} ${src})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets fuzz_${name})
    set_property(GLOBAL APPEND PROPERTY QBANK_FUZZ_TARGETS ${name})
    get_property(all GLOBAL PROPERTY QBANK_FUZZ_TARGETS)
    list(JOIN all "\n" lines)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${lines}\n")
  else()
    add_executable(fuzz_replay_${name} ${src} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay.cpp)
    target_link_libraries(fuzz_replay_${name} PRIVATE ${ARG_LIBS} qb_os)
    add_test(NAME fuzz_${name} COMMAND fuzz_replay_${name} ${corpus})
    set_tests_properties(fuzz_${name} PROPERTIES LABELS "unit;fuzz" TIMEOUT 300)
  endif()
endfunction()
