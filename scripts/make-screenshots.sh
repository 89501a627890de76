#!/usr/bin/env bash
# Takes the manual's pictures (help/bilder/*.png) again from the running program: builds
# orbenta-screenshots when needed, runs it on an X server of its own (Xvfb, 1280x900, with the
# openbox window manager, on a free display from :90 upward) and lists what it wrote.
# Usage: scripts/make-screenshots.sh [--only <Bild.png>]
# BUILD_DIR names the build folder (default: build).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$root/help/bilder

for tool in cmake xvfb-run xauth openbox xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make-screenshots.sh: $tool fehlt (make setup installiert es)" >&2
        exit 1
    fi
done

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBENTA_STRICT=ON
fi
cmake --build "$build" --target orbenta-screenshots

mkdir -p "$out"
# The X server and the window manager are started as the tests start theirs
# (tests/app/run-under-x.sh, which runs the program inside once both stand) and end with it.
status=0
xvfb-run -a -n 90 -s "-screen 0 1280x900x24 -nolisten tcp" \
    "$root/tests/app/run-under-x.sh" --inside \
    "$build/bin/orbenta-screenshots" --out "$out" "$@" || status=$?

echo
echo "In $out:"
ls -l "$out"/*.png 2>/dev/null || echo "(keine Bilder)"
du -sh "$out"
exit $status
