add_executable(bench_track ${CMAKE_CURRENT_LIST_DIR}/bench_track.cpp)
target_link_libraries(bench_track PRIVATE track benchmark::benchmark benchmark::benchmark_main)
