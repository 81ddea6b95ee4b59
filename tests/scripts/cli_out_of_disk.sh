#!/usr/bin/env bash
# zorn-cli on a full file system (a 64 KiB tmpfs): a save is refused with
# exit 5 and the reason, the file saved there earlier stays as it was and no
# temporary file is left; with room again the save goes through.  Skipped
# (exit 77) where a tmpfs cannot be mounted (mounting needs root).
# Usage: cli_out_of_disk.sh BUILD_DIR SOURCE_DIR
set -u
cli="$(cd "$1" && pwd)/cli/zorn-cli"
work=$(mktemp -d)
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted"
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir "$work/full"
if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
  echo "SKIP: a tmpfs cannot be mounted here"
  exit 77
fi
mounted="$work/full"

# A small pair made with Qt's own tools would need a program; ImageMagick
# makes a textured one, the left frame the right one shifted by 4 columns.
convert -size 72x48 xc: +noise Random -depth 8 "$work/texture.png"
convert "$work/texture.png" -crop 64x48+4+0 +repage -type TrueColor "BMP3:$work/малый левый.bmp"
convert "$work/texture.png" -crop 64x48+0+0 +repage -type TrueColor "BMP3:$work/малый правый.bmp"
small=("$work/малый левый.bmp" "$work/малый правый.bmp")
"$cli" --quiet --far 0,0 --near 6,0 --depth-map "$work/full/глубина.bmp" "${small[@]}" || fail "save before the disk is full: exit $?"
cp "$work/full/глубина.bmp" "$work/earlier.bmp"
dd if=/dev/zero of="$work/full/заполнитель" bs=4096 2>/dev/null
# Replacing the file, and a new one: both refused, with the reason.
for target in глубина.bmp новая.bmp; do
  "$cli" --quiet --far 0,0 --near 9,1 --radius 2 --depth-map "$work/full/$target" "${small[@]}" 2>"$work/full.err"
  code=$?
  [ "$code" = 5 ] || fail "$target on a full disk: exit $code"
  grep -qF "zorn-cli: Не удалось сохранить «$work/full/$target»: на диске нет места" "$work/full.err" ||
    fail "$target on a full disk: $(cat "$work/full.err")"
done
cmp -s "$work/earlier.bmp" "$work/full/глубина.bmp" || fail "the earlier depth map changed on a full disk"
[ "$(ls -A "$work/full" | tr '\n' ' ')" = "глубина.bmp заполнитель " ] ||
  fail "left on the full disk: $(ls -A "$work/full")"
# Room again: the same save goes through.
rm "$work/full/заполнитель"
"$cli" --quiet --far 0,0 --near 9,1 --radius 2 --depth-map "$work/full/глубина.bmp" "${small[@]}" ||
  fail "save once there is room: exit $?"
cmp -s "$work/earlier.bmp" "$work/full/глубина.bmp" && fail "the save once there is room wrote the old map"

echo "$failures failures"
[ "$failures" = 0 ]
