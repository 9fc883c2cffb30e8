add_executable(bench_mixer ${CMAKE_CURRENT_LIST_DIR}/bench_mixer.cpp)
target_link_libraries(bench_mixer PRIVATE v2_platform benchmark::benchmark)
