#!/usr/bin/env bash
# Installed use: `cmake --install` into a temporary prefix, the installed tarvik-cli run there
# with its settings in a temporary XDG_CONFIG_HOME, then the Debian package built with cpack
# and its contents and dependencies listed and checked.
#   install_and_deb.sh BUILD_DIR gui|nogui
set -euo pipefail
build=$1
gui=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
expected=(bin/tarvik-cli share/man/man1/tarvik-cli.1.gz share/doc/tarvik/README.md
          share/doc/tarvik/docs/format.md)
if [ "$gui" = gui ]; then
  expected+=(bin/tarvik share/applications/tarvik.desktop
             share/icons/hicolor/32x32/apps/tarvik.png share/icons/hicolor/64x64/apps/tarvik.png
             share/icons/hicolor/256x256/apps/tarvik.png share/icons/hicolor/scalable/apps/tarvik.svg)
fi
for f in "${expected[@]}"; do [ -e "$prefix/$f" ] || fail "cmake --install left out $f"; done

# The installed program as a user runs it: its folder counts as unwritable (root writes
# everywhere), so its settings go to the user's folder, created with the defaults.
mkdir -p "$work/ama" "$work/out" "$work/config"
cp "$source/samples/ama_20260105_01.ama" "$work/ama/"
status=0
XDG_CONFIG_HOME=$work/config TARVIK_PROGRAM_FOLDER_READONLY=1 \
  "$prefix/bin/tarvik-cli" --date 2026-01-05 -s "$work/ama/" -d "$work/out/" -e \
  2>"$work/stderr" || status=$?
[ "$status" = 0 ] || [ "$status" = 3 ] || fail "installed tarvik-cli ended with $status: $(cat "$work/stderr")"
[ -s "$work/config/tarvik/Sorvel.ini" ] || fail "no Sorvel.ini in XDG_CONFIG_HOME/tarvik/"
[ ! -e "$prefix/bin/Sorvel.ini" ] || fail "the installed program wrote Sorvel.ini into bin/"
[ -s "$work/out/05012026_1.txt" ] || fail "the installed tarvik-cli converted nothing"
mkdir -p "$work/ref"
"$build/src/cli/tarvik-cli" --settings "$work/ref.ini" --date 2026-01-05 -s "$work/ama/" \
  -d "$work/ref/" -e 2>/dev/null || true
cmp -s "$work/out/05012026_1.txt" "$work/ref/05012026_1.txt" ||
  fail "the installed tarvik-cli wrote other lines than the built one"

if ! command -v dpkg-shlibdeps >/dev/null || ! command -v dpkg-deb >/dev/null; then
  echo "package test: dpkg-dev is missing, the .deb is not built"
  exit 77
fi
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/deb/*.deb)
echo "== $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $6}'
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
listing=$(dpkg-deb -c "$deb")
for f in "${expected[@]}"; do
  grep -q " \./usr/$f\$" <<<"$listing" || fail "the package lacks /usr/$f"
done
for lib in libc6 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
if [ "$gui" = gui ]; then
  for lib in libqt6widgets6 qt6-qpa-plugins; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
  done
fi
echo "package test: ok"
