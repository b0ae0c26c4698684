#!/usr/bin/env bash
# Fails when a C or C++ file of ours differs from what clang-format makes of it (.clang-format).
# tools/check-format.sh --fix rewrites them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
differ=()
for source in "${sources[@]}"; do
  if ! clang-format --dry-run --Werror "$source" 2>/dev/null; then differ+=("$source"); fi
done
if [ ${#differ[@]} -gt 0 ]; then
  printf '%s\n' "${differ[@]}"
  echo "${#differ[@]} file(s) not as clang-format writes them: tools/check-format.sh --fix" >&2
  exit 1
fi
echo "clang-format: ${#sources[@]} files as .clang-format writes them"
