#!/usr/bin/env bash
# zorn-depth --version and --help answer without a display (help2man and
# package tools run them on machines that have none) and print the version
# that zorn-cli prints.
# Arguments: build directory, source directory.
set -u
build_dir=${1:?build directory}
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

cli_version=$("$build_dir/cli/zorn-cli" --version) || { echo "FAIL: zorn-cli --version"; exit 1; }
version=$("${no_display[@]}" "$build_dir/zorn-depth" --version) || { echo "FAIL: --version ended with $?"; exit 1; }
[ "$version" = "zorn-depth ${cli_version#zorn-cli }" ] ||
  { echo "FAIL: --version printed '$version' beside '$cli_version'"; exit 1; }

for option in --help -h; do
  help=$("${no_display[@]}" "$build_dir/zorn-depth" "$option") || { echo "FAIL: $option ended with $?"; exit 1; }
  for text in "Использование: " "--version" "zorn-cli"; do
    grep -qF -- "$text" <<<"$help" || { echo "FAIL: $option does not mention '$text'"; exit 1; }
  done
done
echo "PASS: $version"
