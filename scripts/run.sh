#!/usr/bin/env bash
# Builds Norvanta and starts it on the sample program folder of the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
# Root rights only when a package is actually missing.
if ! bash scripts/setup.sh --check; then
  if [ "$(id -u)" = 0 ]; then bash scripts/setup.sh; else sudo bash scripts/setup.sh; fi
fi
cmake --preset default >/dev/null
cmake --build --preset default --target Norvanta norvanta-db
exec build/Quorvane/Norvanta/Norvanta "$@"
