#!/usr/bin/env bash
# Configures and builds the toolkit alone, installs it, then builds and runs the examples against
# the installed package only (the source tree is not on any of their include paths).
#   installed_toolkit_test.sh SOURCE-ROOT WORK-DIR
set -euo pipefail
root="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
jobs="${JELLYRUN_JOBS:-2}"
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi

step() { echo "== $*"; }
step "the toolkit alone"
cmake -S "$root" -B "$work/toolkit" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DJELLYRUN_TOOLKIT_ONLY=ON >"$work/toolkit.log"
# Nothing of the game is configured: no game, test or benchmark target exists.
if cmake --build "$work/toolkit" --target help | grep -qE '^(\.\.\. )?(jellyrun|engine_render|engine_core|tests?_)'; then
  echo "the toolkit's build configured targets of the game"; exit 1
fi
cmake --build "$work/toolkit" --parallel "$jobs" >"$work/toolkit-build.log"
cmake --install "$work/toolkit" --prefix "$prefix" --component toolkit >/dev/null

step "installed files"
for f in include/jellymetaball/metaball/core/metaball_builder.h include/jellymetaball/engine/geometry/mesh.h \
    lib/libjellymetaball.a lib/cmake/JellyMetaball/JellyMetaballConfig.cmake \
    lib/cmake/JellyMetaball/JellyMetaballConfigVersion.cmake lib/pkgconfig/jelly-metaball.pc \
    share/doc/jellymetaball/LICENSE; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# The internal headers stay inside.
if [ -e "$prefix/include/jellymetaball/metaball/core/metaball_surface.h" ]; then echo "internal header installed"; exit 1; fi

step "examples through find_package"
cmake -S "$root/examples" -B "$work/examples" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$work/examples" --parallel "$jobs" >/dev/null
if grep -q -- "-I$root\b\|-I$root " "$work/examples/compile_commands.json"; then
  echo "the examples were compiled against the source tree"; exit 1
fi
# A version the package does not offer is refused.
mkdir -p "$work/v2"
sed 's/find_package(JellyMetaball 1.0 REQUIRED)/find_package(JellyMetaball 2.0 REQUIRED)/' "$root/examples/CMakeLists.txt" \
  > "$work/v2/CMakeLists.txt"
cp "$root/examples/"*.cpp "$work/v2/"
if cmake -S "$work/v2" -B "$work/v2/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null 2>&1; then
  echo "find_package accepted version 2.0 of a 1.x package"; exit 1
fi

"$work/examples/balls_to_obj" "$work/three.obj"
vertices="$(grep -c '^v ' "$work/three.obj")"
faces="$(grep -c '^f ' "$work/three.obj")"
[ "$vertices" -gt 100 ] && [ "$faces" -gt 100 ] || { echo "three.obj: $vertices vertices, $faces faces"; exit 1; }
# One ball of radius 1 at the origin: every vertex lies at about 0.61 from the centre.
"$work/examples/balls_to_obj" "$work/one.obj" "(0, 0, 0)" >/dev/null
awk '/^v / { r = sqrt($2*$2 + $3*$3 + $4*$4); if (r < 0.59 || r > 0.64) { print "vertex at radius " r; bad = 1 } }
     END { exit bad }' "$work/one.obj"
if "$work/examples/balls_to_obj" "$work/bad.obj" "(0, x, 0)" 2>"$work/bad.err"; then
  echo "a malformed positions text was accepted"; exit 1
fi
grep -q "balls_to_obj:" "$work/bad.err"
[ ! -e "$work/bad.obj" ] || { echo "a refused input still wrote its file"; exit 1; }
"$work/examples/animated_balls" 30 | tee "$work/animated.txt"
grep -q "30 frames" "$work/animated.txt"

step "an example through pkg-config"
if command -v pkg-config >/dev/null; then
  flags="$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs jelly-metaball)"
  # shellcheck disable=SC2086
  c++ -std=c++20 -O1 "$root/examples/balls_to_obj.cpp" $flags -o "$work/balls_to_obj_pc"
  "$work/balls_to_obj_pc" "$work/pc.obj" >/dev/null
  cmp -s "$work/pc.obj" "$work/three.obj" || { echo "the pkg-config build wrote another mesh"; exit 1; }
fi
echo "installed toolkit: all checks passed"
