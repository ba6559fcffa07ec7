#!/bin/sh
# Redraws every picture of the program: resources/images/*.png, the ring binder picture that
# the controls library compiles in (controls/RingBinder.png) and the desktop icons
# (resources/icons/hicolor/). The PNG files are committed, so the
# program's build never needs this; run it after changing generator/MakeImages.cpp.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$here/generator" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 >/dev/null
QT_QPA_PLATFORM=offscreen "$build/make-images" "$here" "$here/../../controls" "$here/../icons"
