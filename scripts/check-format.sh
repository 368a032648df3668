#!/usr/bin/env bash
# Fails when a source file of the project differs from its clang-format form.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=0
while IFS= read -r -d '' f; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=1
  fi
done < <(git ls-files -z '*.cpp' '*.h')
[ "$bad" -eq 0 ] || { echo "run: clang-format -i <file>"; exit 1; }
