# The layers, as the build holds them.
#
# Every library target owns the headers of its folder (or those named) and gets an include
# folder of its own in the build tree that holds only them, as links at the paths the code
# includes them by ("engine/core/scene.h"). A target sees its own headers and those of the
# targets it links (CMake hands a library's include folder on along its PUBLIC links), and no
# others: including a header of a target not linked fails to compile.
#
# The table of targets (their sources, owned headers and links) goes to
# <build>/layers/targets.txt for the layer check of the tests (scripts/check-layers).

set(JELLYRUN_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# jellyrun_headers(target [header ...]): `target` owns the headers named (paths relative to the
# current folder), or every *.h of the current folder when none is named.
function(jellyrun_headers target)
  set(headers ${ARGN})
  if(NOT headers)
    file(GLOB headers RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  set(dir ${JELLYRUN_INCLUDE_ROOT}/${target})
  # Made afresh at every configure, so a header moved to another target leaves no stale link.
  file(REMOVE_RECURSE ${dir})
  set(owned "")
  foreach(header ${headers})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "jellyrun_headers(${target}): no header ${source}")
    endif()
    file(RELATIVE_PATH path ${JELLYRUN_ROOT} ${source})
    get_filename_component(parent ${dir}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${dir}/${path} SYMBOLIC)
    list(APPEND owned ${source})
  endforeach()
  get_target_property(type ${target} TYPE)
  # Only inside this build: an installed target gets its headers' installed folder instead.
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${dir}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${dir}>)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY JELLYRUN_HEADERS ${owned})
endfunction()

# jellyrun_use_helpers(target): the tests' and benchmarks' own helpers, by the paths the code
# includes them by ("tests/player/player_scene.h", "bench/metaball_scenario.h"); the helpers
# shared by tests of several folders also as "support/...".
function(jellyrun_use_helpers target)
  set(dir ${JELLYRUN_INCLUDE_ROOT}/helpers)
  foreach(folder tests bench)
    if(NOT EXISTS ${dir}/${folder})
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${JELLYRUN_ROOT}/${folder} ${dir}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${dir} ${JELLYRUN_ROOT}/tests)
endfunction()

# The targets defined in `dir` and the folders below it.
function(jellyrun_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    jellyrun_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# One line per library or program: name, its folder, its sources, the headers it owns, its
# links and the links it hands on (tab-separated; lists separated by ';'). Written when the
# build files are generated, after every target exists.
function(jellyrun_write_layer_table)
  jellyrun_targets_below(${JELLYRUN_ROOT} targets)
  set(content "")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    set(sources "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      set(sources "$<TARGET_PROPERTY:${t},SOURCES>")
    endif()
    string(APPEND content
      "${t}\t$<TARGET_PROPERTY:${t},SOURCE_DIR>\t${sources}\t$<TARGET_PROPERTY:${t},JELLYRUN_HEADERS>"
      "\t$<TARGET_PROPERTY:${t},LINK_LIBRARIES>\t$<TARGET_PROPERTY:${t},INTERFACE_LINK_LIBRARIES>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers/targets.txt CONTENT "${content}")
endfunction()
