#!/usr/bin/env bash
# Checks the formatting, builds Norvanta and runs every test: the whole suite, then the core libraries again under
# AddressSanitizer and UndefinedBehaviorSanitizer together with the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

# Root rights only when a package is actually missing.
if ! bash scripts/setup.sh --check; then
  if [ "$(id -u)" = 0 ]; then bash scripts/setup.sh; else sudo bash scripts/setup.sh; fi
fi

# Every tracked C++ source follows the committed .clang-format; a file that drifts fails the run.
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DNORVANTA_GUI=OFF -DNORVANTA_SANITIZE=ON -DNORVANTA_FUZZ=ON -DNORVANTA_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"

ctest --test-dir build-asan --output-on-failure -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
