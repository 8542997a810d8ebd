#!/bin/sh
# Checks that every C++ file git tracks is as clang-format (the root .clang-format) writes it, and
# names the ones that are not. With --fix, formats them in place instead.
# Debian 12's clang-format (14) is the reference: another version may break lines differently.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format-check.sh: clang-format is missing (scripts/install-deps.sh installs it)" >&2
  exit 2
fi
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  # shellcheck disable=SC2086
  clang-format -i $files
  exit 0
fi
bad=""
for file in $files; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    bad="$bad $file"
  fi
done
if [ -n "$bad" ]; then
  echo "format-check.sh: not as clang-format writes them (sh scripts/format-check.sh --fix):" >&2
  for file in $bad; do echo "  $file" >&2; done
  exit 1
fi
echo "format-check.sh: every C++ file is formatted"
