add_executable(bench_blit ${CMAKE_CURRENT_LIST_DIR}/bench_blit.cpp)
target_link_libraries(bench_blit PRIVATE v2_platform benchmark::benchmark PkgConfig::SDL2)
target_compile_definitions(bench_blit PRIVATE VELMORA2_RUN_DIR="${VELMORA2_RUN_DIR}")

# The desktop comparison (bench/desktop_cost.sh): a plain SDL2 program drawing
# the game's frames, and a probe preloaded into both to time their frames.
add_executable(plain_sdl_frame ${CMAKE_CURRENT_LIST_DIR}/plain_sdl_frame.cpp)
target_link_libraries(plain_sdl_frame PRIVATE PkgConfig::SDL2)
add_library(present_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/present_probe.cpp)

add_executable(bench_present ${CMAKE_CURRENT_LIST_DIR}/bench_present.cpp)
target_link_libraries(bench_present PRIVATE v2_platform benchmark::benchmark PkgConfig::SDL2)

add_executable(bench_load ${CMAKE_CURRENT_LIST_DIR}/bench_load.cpp)
target_link_libraries(bench_load PRIVATE v2_game benchmark::benchmark)
