add_executable(bench_bmp ${CMAKE_CURRENT_LIST_DIR}/bench_bmp.cpp)
target_link_libraries(bench_bmp PRIVATE v2_platform benchmark::benchmark PkgConfig::SDL2)
