add_executable(bench_blit ${CMAKE_CURRENT_LIST_DIR}/bench_blit.cpp)
target_link_libraries(bench_blit PRIVATE v2_platform benchmark::benchmark PkgConfig::SDL2)
target_compile_definitions(bench_blit PRIVATE VELMORA2_RUN_DIR="${VELMORA2_RUN_DIR}")
