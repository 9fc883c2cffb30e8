# The Windows build (the windows preset, cmake/mingw-w64-x86_64.cmake): the
# platform rooms with their Windows files, the game, the Windows backend and
# program, and the unit tests that need no desktop, run under Wine. The
# pictures, sounds and songs come from the native build's run folder.
set(VELMORA2_ASSETS_DIR "${CMAKE_SOURCE_DIR}/build/release/run" CACHE PATH
    "The native build's run folder, holding DATA/, SOUND/ and MUSIC/")
find_package(Threads REQUIRED)
add_library(v2_binary_files OBJECT platform/support/binary_files_windows.cpp)
link_libraries(v2_binary_files)

file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS platform/services/*.cpp platform/pixels/*.cpp
     platform/sound/*.cpp platform/support/*.cpp platform/backend/*.cpp platform/headless/*.cpp)
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX "_posix\\.cpp$|binary_files_windows\\.cpp$")
add_library(v2_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(v2_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(v2_platform PUBLIC Threads::Threads)

file(GLOB GAME_SOURCES CONFIGURE_DEPENDS core/*.cpp shell/*.cpp graphics/*.cpp input/*.cpp audio/*.cpp)
add_library(v2_game STATIC ${GAME_SOURCES})
target_link_libraries(v2_game PUBLIC v2_platform)

# The program and its files, as the zip and the installer hold them.
set(VELMORA2_RUN_DIR ${CMAKE_BINARY_DIR}/run)
add_custom_target(windows_assets ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELMORA2_ASSETS_DIR}/DATA ${VELMORA2_RUN_DIR}/DATA
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELMORA2_ASSETS_DIR}/SOUND ${VELMORA2_RUN_DIR}/SOUND
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELMORA2_ASSETS_DIR}/MUSIC ${VELMORA2_RUN_DIR}/MUSIC
  COMMENT "Copying the native build's pictures, sounds and songs into ${VELMORA2_RUN_DIR}"
  VERBATIM)

add_subdirectory(tools/sim)
if(EXISTS ${CMAKE_SOURCE_DIR}/platform/windows)
  file(GLOB PLATFORM_WINDOWS_SOURCES CONFIGURE_DEPENDS platform/windows/*.cpp)
  add_library(v2_platform_windows STATIC ${PLATFORM_WINDOWS_SOURCES})
  # Wide Win32 calls; windows.h without its min and max macros.
  target_compile_definitions(v2_platform_windows PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  target_link_libraries(v2_platform_windows PUBLIC v2_platform PRIVATE user32 gdi32 winmm ole32 shell32 uuid)
  add_subdirectory(programs/windows)
endif()

if(VELMORA2_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
