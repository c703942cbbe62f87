# Test files compiled on their own in a unity build (see tests/CMakeLists.txt): each defines
# file-local helpers (ExpectNear, kU, kV) under the same names as another file of its target.
set(jellyrun_unity_skips
  engine/core/math_random_test.cpp
  level/road_builder_test.cpp
  metaball/scene/metaball_entry_points_test.cpp
  metaball/scene/metaball_seed_test.cpp
  metaball/core/grid_surface_test.cpp)
foreach(file ${jellyrun_unity_skips})
  get_filename_component(dir ${JELLYRUN_ROOT}/tests/${file} DIRECTORY)
  set_source_files_properties(${JELLYRUN_ROOT}/tests/${file} DIRECTORY ${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
