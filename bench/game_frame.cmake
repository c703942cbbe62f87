# One frame of the shipped scene without GL, the autopilot playing.
add_executable(bench_game_frame ${CMAKE_CURRENT_LIST_DIR}/bench_game_frame.cpp)
target_link_libraries(bench_game_frame PRIVATE jellyrun_app benchmark::benchmark)
