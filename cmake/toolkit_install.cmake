# Installing the metaball toolkit: its libraries, public headers, a CMake package
# (find_package(JellyMetaball) gives the target JellyMetaball::metaball), a version file, a
# pkg-config file (jelly-metaball) and the licence, all in the install component "toolkit".
#   cmake --install build --prefix DIR --component toolkit
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(JELLY_METABALL_VERSION 1.0.0)
set(toolkit_include ${CMAKE_INSTALL_INCLUDEDIR}/jellymetaball)
set(toolkit_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/JellyMetaball)

# Installed archive names that say whose they are.
set_target_properties(metaball_core PROPERTIES OUTPUT_NAME jellymetaball EXPORT_NAME metaball)
set_target_properties(engine_math PROPERTIES OUTPUT_NAME jellymetaball_math EXPORT_NAME math)
set_target_properties(engine_log PROPERTIES OUTPUT_NAME jellymetaball_log EXPORT_NAME log)
set_target_properties(engine_geometry PROPERTIES EXPORT_NAME geometry)
target_compile_features(metaball_core PUBLIC cxx_std_20)
# The same name for a program that adds this source tree with add_subdirectory.
add_library(JellyMetaball::metaball ALIAS metaball_core)

install(TARGETS metaball_core engine_math engine_log engine_geometry EXPORT JellyMetaballTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT toolkit
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT toolkit)
# The public headers, at the include paths the sources use.
install(FILES
  ${JELLYRUN_ROOT}/metaball/core/metaball_builder.h
  ${JELLYRUN_ROOT}/metaball/core/metaball_cell.h
  ${JELLYRUN_ROOT}/metaball/core/metaball_grid_plan.h
  ${JELLYRUN_ROOT}/metaball/core/metaball_types.h
  DESTINATION ${toolkit_include}/metaball/core COMPONENT toolkit)
install(FILES
  ${JELLYRUN_ROOT}/engine/core/error.h
  ${JELLYRUN_ROOT}/engine/core/log.h
  ${JELLYRUN_ROOT}/engine/core/math.h
  DESTINATION ${toolkit_include}/engine/core COMPONENT toolkit)
install(FILES ${JELLYRUN_ROOT}/engine/geometry/mesh.h DESTINATION ${toolkit_include}/engine/geometry COMPONENT toolkit)

install(EXPORT JellyMetaballTargets NAMESPACE JellyMetaball:: DESTINATION ${toolkit_cmake_dir} COMPONENT toolkit)
configure_package_config_file(${JELLYRUN_ROOT}/cmake/toolkit/JellyMetaballConfig.cmake.in
  ${CMAKE_BINARY_DIR}/toolkit/JellyMetaballConfig.cmake INSTALL_DESTINATION ${toolkit_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/toolkit/JellyMetaballConfigVersion.cmake
  VERSION ${JELLY_METABALL_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/toolkit/JellyMetaballConfig.cmake ${CMAKE_BINARY_DIR}/toolkit/JellyMetaballConfigVersion.cmake
  DESTINATION ${toolkit_cmake_dir} COMPONENT toolkit)

# pkg-config: the prefix is found from the file's own place, so the installed tree can be moved.
file(RELATIVE_PATH toolkit_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${JELLYRUN_ROOT}/cmake/toolkit/jelly-metaball.pc.in ${CMAKE_BINARY_DIR}/toolkit/jelly-metaball.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/toolkit/jelly-metaball.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT toolkit)

install(FILES ${JELLYRUN_ROOT}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/jellymetaball COMPONENT toolkit)
install(FILES ${JELLYRUN_ROOT}/docs/toolkit.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/jellymetaball COMPONENT toolkit
  OPTIONAL)
