# VELDRAN's PNG pictures: libpng writes them, and the 8x16 VGA glyphs they are drawn
# with are a table made at build time from the console font that Debian's
# console-data package installs (read here, never by the program when it runs).
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)

set(VELDRAN_VGA_FONT "/usr/share/consolefonts/default8x16.psf.gz" CACHE FILEPATH
    "The 8x16 console font (PSF, gzip-compressed) whose glyphs the PNG pictures use")
if(NOT EXISTS "${VELDRAN_VGA_FONT}")
  message(FATAL_ERROR "The console font ${VELDRAN_VGA_FONT} is missing: apt-get install console-data "
                      "(or point VELDRAN_VGA_FONT at another 8x16 PSF font)")
endif()

add_executable(make_vga_font
  ${CMAKE_CURRENT_SOURCE_DIR}/make_vga_font.cpp
  ${PROJECT_SOURCE_DIR}/dos_runtime/cp437_glyphs.cpp
)
target_include_directories(make_vga_font PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(make_vga_font PRIVATE ZLIB::ZLIB)
set_target_properties(make_vga_font PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(vga_font_table ${CMAKE_CURRENT_BINARY_DIR}/vga_font.cpp)
add_custom_command(
  OUTPUT ${vga_font_table}
  COMMAND make_vga_font "${VELDRAN_VGA_FONT}" ${vga_font_table}
  DEPENDS make_vga_font "${VELDRAN_VGA_FONT}"
  COMMENT "Making the VGA glyph table from ${VELDRAN_VGA_FONT}"
  VERBATIM
)

add_library(veldran_png STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/png_picture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/picture_spool.cpp
  ${vga_font_table}
)
target_include_directories(veldran_png PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(veldran_png PUBLIC veldran_encoder dos_runtime PRIVATE PNG::PNG)
