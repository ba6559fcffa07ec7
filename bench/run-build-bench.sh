#!/usr/bin/env bash
# The build benchmark at 10,000, 100,000 and 1,000,000 places with 250 regions of 8 sub-regions,
# each against the floor of the same disk work (read the source, write and copy the same bytes,
# one flush), measured in the same run; prints both medians and their ratio.
set -euo pipefail
bin=${1:-build/bench/build-bench}
for n in 10000 100000 1000000; do "$bin" "$n" "${RUNS:-5}"; done
