# The screen encoder as a library of its own, with its tests, fuzz target and benchmark.
add_library(veldran_encoder STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_encoder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/encoder_rendering.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/encoder_look_ahead.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/encoder_stream.cpp
)
target_link_libraries(veldran_encoder PUBLIC dos_runtime)
target_include_directories(veldran_encoder PUBLIC ${PROJECT_SOURCE_DIR})

# What the tests and the fuzz target judge the encoder by: a screen compared as a
# viewer sees it, and one screen encoded and played on the emulated console.
add_library(veldran_encoder_check STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/testing/encoder_viewer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/testing/encoder_round_trip.cpp
)
target_link_libraries(veldran_encoder_check PUBLIC veldran_encoder)

suite_test(screen_encoder_test
  ${CMAKE_CURRENT_SOURCE_DIR}/encoder_stream_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/encoder_round_trip_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/encoder_look_ahead_test.cpp
  LIBS veldran_encoder_check)
if(TARGET screen_encoder_test)
  target_compile_definitions(screen_encoder_test PRIVATE
    LOOK_AHEAD_STREAMS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testing/look_ahead_streams")
endif()

suite_fuzz_target(fuzz_screen_encoder ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_screen_encoder.cpp
  LIBS veldran_encoder_check)

suite_benchmark(bench_screen_encoder ${CMAKE_CURRENT_SOURCE_DIR}/bench_screen_encoder.cpp
  LIBS veldran_encoder)
