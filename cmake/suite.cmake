# Helpers shared by the program folders' CMakeLists.

# The folder of real inputs that nobody here wrote; tests skip when it is absent.
get_filename_component(suite_default_corpus "${PROJECT_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
set(SUITE_CORPUS_DIR "${suite_default_corpus}" CACHE PATH
    "Folder of real inputs (ans/, bin/, qwk/) for the corpus tests; they skip when it is absent")

# suite_program(NAME SOURCES...): one of the five commands, installed to bin/.
function(suite_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE dos_runtime)
  # The C++ runtime linked in: loading and relocating the shared one makes up most of
  # a run's memory (about 1.3 MB of a 2.5 MB run that converts nothing) and start-up.
  # Not under the sanitizers, which bring their own runtime.
  if(NOT SUITE_SANITIZE AND NOT SUITE_FUZZ)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# suite_test(NAME SOURCES... [PROGRAMS prog...] [LIBS lib...]): a GoogleTest binary,
# built only when the tests are (GoogleTest found, BUILD_TESTING on).
# Each program named under PROGRAMS is built first and its path is handed to the
# test as the macro <PROG>_PATH (for example MORBIT_PATH).
function(suite_test name)
  if(NOT SUITE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "PROGRAMS;LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE dos_runtime test_support ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE SUITE_CORPUS_DIR="${SUITE_CORPUS_DIR}")
  foreach(prog IN LISTS T_PROGRAMS)
    string(TOUPPER ${prog} upper)
    add_dependencies(${name} ${prog})
    target_compile_definitions(${name} PRIVATE ${upper}_PATH="$<TARGET_FILE:${prog}>")
  endforeach()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# suite_fuzz_target(NAME SOURCES... [LIBS lib...]): a libFuzzer target, built only
# with SUITE_FUZZ (clang). Its seed corpus is the folder fuzz_seeds/NAME beside it.
function(suite_fuzz_target name)
  if(NOT SUITE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE dos_runtime ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${name})
endfunction()

# suite_benchmark(NAME SOURCES... [LIBS lib...]): built when Google Benchmark is
# present, never run by the tests.
function(suite_benchmark name)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE dos_runtime ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
