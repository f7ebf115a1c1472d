# The screen encoder as a library of its own, with its tests, fuzz target and benchmark.
add_library(veldran_encoder STATIC ${CMAKE_CURRENT_SOURCE_DIR}/screen_encoder.cpp)
target_link_libraries(veldran_encoder PUBLIC dos_runtime)
target_include_directories(veldran_encoder PUBLIC ${PROJECT_SOURCE_DIR})
