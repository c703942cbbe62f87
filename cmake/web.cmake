# The browser configuration (emscripten): stands in for the Debian development packages
# that em++ cannot use. Header-only libraries are taken from the host's headers through a
# folder of links (so em++ never sees /usr/include as a whole), the libraries without a
# browser build come from build-web/deps (built from Debian's source packages by
# scripts/web), and GL, the window and touch come from emscripten's own JavaScript side.
if(NOT JELLYRUN_WEB_DEPS OR NOT EXISTS "${JELLYRUN_WEB_DEPS}/prefix/lib")
  message(FATAL_ERROR "JELLYRUN_WEB_DEPS must name the folder scripts/web builds the libraries into")
endif()
set(JELLYRUN_WEB ON)
set(web_prefix "${JELLYRUN_WEB_DEPS}/prefix")

# Host headers the browser build may use, one link each.
set(web_host_include "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${web_host_include}")
foreach(dir glm nlohmann spdlog fmt CLI stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${web_host_include}/${dir}" SYMBOLIC)
endforeach()

# Package configurations for the find_package calls of the project: each defines the
# target the native package would, header-only where the library allows it.
set(web_packages "${CMAKE_BINARY_DIR}/web-packages")
function(jellyrun_web_package name target definitions)
  file(WRITE "${web_packages}/${name}/${name}Config.cmake"
"if(NOT TARGET ${target})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES \"${web_host_include}\"
    INTERFACE_COMPILE_DEFINITIONS \"${definitions}\")
endif()
")
  set(${name}_DIR "${web_packages}/${name}" CACHE PATH "" FORCE)
endfunction()
jellyrun_web_package(glm glm::glm "")
jellyrun_web_package(fmt fmt::fmt "FMT_HEADER_ONLY")
jellyrun_web_package(spdlog spdlog::spdlog "SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY")
jellyrun_web_package(nlohmann_json nlohmann_json::nlohmann_json "")
jellyrun_web_package(CLI11 CLI11::CLI11 "")

# pkg-config answers from the built libraries only, never from the host's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${web_prefix}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
list(APPEND CMAKE_FIND_ROOT_PATH "${web_prefix}")

# mbedTLS's crypto library under the name the native build links by.
add_library(mbedcrypto STATIC IMPORTED GLOBAL)
set_target_properties(mbedcrypto PROPERTIES
  IMPORTED_LOCATION "${web_prefix}/lib/libmbedcrypto.a"
  INTERFACE_INCLUDE_DIRECTORIES "${web_prefix}/include")

# Dear ImGui from its source package (its draw lists are drawn by engine/ui's own GL code).
if(NOT JELLYRUN_WEB_IMGUI_SOURCE OR NOT EXISTS "${JELLYRUN_WEB_IMGUI_SOURCE}/imgui.cpp")
  message(FATAL_ERROR "JELLYRUN_WEB_IMGUI_SOURCE must name the unpacked imgui source package")
endif()
add_library(imgui_web STATIC
  ${JELLYRUN_WEB_IMGUI_SOURCE}/imgui.cpp ${JELLYRUN_WEB_IMGUI_SOURCE}/imgui_draw.cpp
  ${JELLYRUN_WEB_IMGUI_SOURCE}/imgui_tables.cpp ${JELLYRUN_WEB_IMGUI_SOURCE}/imgui_widgets.cpp)
target_include_directories(imgui_web SYSTEM PUBLIC ${JELLYRUN_WEB_IMGUI_SOURCE}
  PRIVATE ${web_host_include}/stb)
target_compile_options(imgui_web PRIVATE -w)

# Every target: exceptions on (the code throws engine::Error) as WebAssembly's own exception
# handling, which costs nothing until something throws (emscripten's JavaScript-based exceptions
# send every call that may unwind through a JavaScript trampoline); and WebAssembly's 128-bit
# SIMD, which also runs the SSE2 code paths (the four-wide metaball kernels) through
# emscripten's SSE headers.
add_compile_options(-fwasm-exceptions -msimd128 -msse2)
add_link_options(-fwasm-exceptions -msimd128)
# libc++ 13 has coroutines only as <experimental/coroutine> (engine/core/coro.h), which
# clang 14 flags at every use.
add_compile_options(-Wno-deprecated-experimental-coroutine)
