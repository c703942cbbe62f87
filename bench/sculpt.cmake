# One stroke on the sculpting surface, with and without the mesh rebuild that follows it.
add_executable(bench_sculpt ${CMAKE_CURRENT_LIST_DIR}/bench_sculpt.cpp)
target_link_libraries(bench_sculpt PRIVATE sculpt benchmark::benchmark benchmark::benchmark_main)
