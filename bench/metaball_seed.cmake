# The blob's per-frame surface rebuild through the cell entry point and the seed.
add_executable(bench_metaball_seed ${CMAKE_CURRENT_LIST_DIR}/bench_metaball_seed.cpp)
target_link_libraries(bench_metaball_seed PRIVATE player metaball_scene benchmark::benchmark benchmark::benchmark_main)
