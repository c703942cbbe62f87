pkg_check_modules(BENCH_EPOXY REQUIRED IMPORTED_TARGET epoxy)
add_executable(bench_render_frame ${CMAKE_CURRENT_SOURCE_DIR}/bench_render_frame.cpp)
target_link_libraries(bench_render_frame PRIVATE engine_render benchmark::benchmark PkgConfig::BENCH_EPOXY)
