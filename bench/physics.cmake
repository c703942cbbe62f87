add_executable(bench_physics ${CMAKE_CURRENT_LIST_DIR}/bench_physics.cpp)
target_link_libraries(bench_physics PRIVATE engine_physics benchmark::benchmark benchmark::benchmark_main)
