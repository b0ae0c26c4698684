#!/usr/bin/env bash
# clang-tidy over the game's own sources with the checks in .clang-tidy, every finding an error.
# Needs a build folder configured with CMAKE_EXPORT_COMPILE_COMMANDS (the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mapfile -t sources < <(git ls-files '*.cpp' | grep -v -E '^(tests|bench|fuzz)/')
run-clang-tidy -p "$build" -quiet -j"$(nproc)" "${sources[@]}" > "$build/clang-tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$build/clang-tidy.log" | sort -u
  echo "clang-tidy found the above (full output: $build/clang-tidy.log)" >&2
  exit 1
}
echo "clang-tidy: no findings in ${#sources[@]} files"
