# Metaball builds on the shared ball-set scenarios: bench_metaball --benchmark_format=json.
add_executable(bench_metaball ${CMAKE_CURRENT_LIST_DIR}/bench_metaball.cpp)
target_link_libraries(bench_metaball PRIVATE metaball_core benchmark::benchmark nlohmann_json::nlohmann_json)
jellyrun_use_helpers(bench_metaball)
target_compile_definitions(bench_metaball PRIVATE JELLYRUN_SOURCE_ROOT="${JELLYRUN_ROOT}")
target_compile_options(bench_metaball PRIVATE -ffp-contract=off)
