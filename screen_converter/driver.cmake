# The VELDRAN program: command line, screen sources, numbered output files, and the
# console (the emulated one, and the picture of it on a terminal).
add_library(veldran_driver STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/command_line.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_view.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/console_output.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_messages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/open_files.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sauce_tail.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_reader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_files.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/file_chunks.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/veldran_program.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/colour_sequence.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/utf8_screen.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/picture_pages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/unfinished_output.cpp
)
target_link_libraries(veldran_driver PUBLIC veldran_encoder veldran_png dos_runtime)
target_include_directories(veldran_driver PUBLIC ${PROJECT_SOURCE_DIR})

suite_program(veldran ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(veldran PRIVATE veldran_driver)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/veldran.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

suite_test(veldran_driver_test
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_terminal_view_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_veldran_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_faults_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_corpus_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_tmux_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_pages_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_image_pages_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_utf8_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_removal_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_art_test.cpp
  PROGRAMS veldran
  LIBS veldran_driver veldran_encoder_check
)

# The PNG pictures read back with libpng; the font tool run on fonts made by the test.
suite_test(veldran_png_test
  ${CMAKE_CURRENT_SOURCE_DIR}/driver_png_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/make_vga_font_test.cpp
  PROGRAMS veldran make_vga_font
  LIBS veldran_driver PNG::PNG ZLIB::ZLIB
)

suite_fuzz_target(fuzz_terminal_view ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_terminal_view.cpp
  LIBS veldran_driver)

suite_benchmark(bench_terminal_view ${CMAKE_CURRENT_SOURCE_DIR}/bench_terminal_view.cpp
  LIBS veldran_driver)

suite_fuzz_target(fuzz_sauce_tail ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_sauce_tail.cpp
  LIBS veldran_driver)
