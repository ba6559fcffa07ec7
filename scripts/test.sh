#!/usr/bin/env bash
# Checks the formatting, then builds and tests each preset of CMakePresets.json through its
# workflow: `default` (every test), `release` (the Debian package, built once and checked by its
# test) and `sanitizers` (every test again, widgets included, with the fuzz targets under
# AddressSanitizer and UndefinedBehaviorSanitizer). Every build treats a compiler warning as an
# error.
#   test.sh [PRESET...]   only these workflows (default: default release sanitizers)
set -euo pipefail
cd "$(dirname "$0")/.."

# Root rights only when a package is actually missing.
if ! bash scripts/setup.sh --check; then
  if [ "$(id -u)" = 0 ]; then bash scripts/setup.sh; else sudo bash scripts/setup.sh; fi
fi

# Every tracked C++ source follows the committed .clang-format; a file that drifts fails the run.
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# As many compiler and test jobs as there are cores, unless the caller set them.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default release sanitizers)
for preset in "${presets[@]}"; do
  echo "== workflow $preset"
  start=$SECONDS
  cmake --workflow --preset "$preset"
  echo "== workflow $preset passed in $((SECONDS - start)) s"
done
