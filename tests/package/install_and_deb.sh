#!/usr/bin/env bash
# The Debian packages as an administrator installs them: both built with cpack, checked with
# lintian (no error, no warning), their contents, conffiles and dependencies checked (no Qt in
# tarvik-cli), the systemd units verified; then unpacked into a temporary root as dpkg -x
# does and the installed tarvik-cli run there as root (chroot, fresh HOME, no XDG_*), showing
# that nothing is written into the unpacked usr/bin and that settings and output land where
# the README says, and that a purge leaves nothing of the service's but the billing data.
# Also `cmake --install --prefix` into a temporary DESTDIR.
#   install_and_deb.sh BUILD_DIR gui|nogui
set -euo pipefail
build=$1
gui=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

# cmake --install for other prefixes: the programs and documents, never the files that only
# the package places outside its prefix (/etc/tarvik, the systemd units).
DESTDIR=$work/destdir cmake --install "$build" --prefix /opt/tarvik >/dev/null
for f in bin/tarvik-cli share/man/man1/tarvik-cli.1.gz share/doc/tarvik-cli/README.md; do
  [ -e "$work/destdir/opt/tarvik/$f" ] || fail "cmake --install left out $f"
done
[ ! -e "$work/destdir/etc" ] || fail "cmake --install wrote outside its prefix: $(ls "$work/destdir")"
[ ! -e "$work/destdir/opt/tarvik/lib/systemd" ] || fail "cmake --install installed the units"

for tool in dpkg-shlibdeps dpkg-deb lintian systemd-analyze; do
  command -v "$tool" >/dev/null || { echo "package test: $tool is missing (scripts/setup)"; exit 77; }
done
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
cli=$work/deb/tarvik-cli_2.6_amd64.deb
window=$work/deb/tarvik_2.6_amd64.deb
debs=("$cli")
[ "$gui" = gui ] && debs+=("$window")
for deb in "${debs[@]}"; do [ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$work/deb")"; done

# lintian: errors and warnings fail, its notes (info, pedantic) do not; so does a lintian
# that could not check a package (status 2, or "Skipping" one it could not read), which
# prints no tag at all.
status=0
lintian --tag-display-limit 0 "${debs[@]}" >"$work/lintian" 2>&1 || status=$?
if grep -E '^[EW]: ' "$work/lintian"; then fail "lintian found errors or warnings"; fi
if [ "$status" -gt 1 ] || grep -q '^Skipping' "$work/lintian"; then
  cat "$work/lintian"
  fail "lintian did not check the packages (status $status)"
fi

# Contents, conffiles and dependencies.
check_contents() {  # DEB FILE...
  local deb=$1 listing
  shift
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for f in "$@"; do
    grep -qx "\./$f" <<<"$listing" || fail "$(basename "$deb") lacks /$f"
  done
}
check_contents "$cli" usr/bin/tarvik-cli usr/share/man/man1/tarvik-cli.1.gz \
  usr/share/doc/tarvik-cli/copyright usr/share/doc/tarvik-cli/changelog.gz \
  usr/share/doc/tarvik-cli/README.md usr/share/doc/tarvik-cli/docs/format.md \
  usr/share/doc/tarvik-cli/docs/tarvik-convert.cron usr/share/doc/tarvik-cli/docs/tarvik-convert.xml \
  usr/lib/systemd/system/tarvik-convert.service usr/lib/systemd/system/tarvik-convert.timer \
  etc/tarvik/Sorvel.ini
dpkg-deb -c "$cli" | grep -q 'usr/bin/tarvik$' && fail "tarvik-cli holds the window"
[ "$(dpkg-deb --ctrl-tarfile "$cli" | tar -xO ./conffiles)" = /etc/tarvik/Sorvel.ini ] ||
  fail "/etc/tarvik/Sorvel.ini is no conffile"
depends=$(dpkg-deb -f "$cli" Depends)
echo "tarvik-cli Depends: $depends"
for lib in libc6 libstdc++6; do grep -q "$lib" <<<"$depends" || fail "tarvik-cli: Depends lacks $lib"; done
grep -qi qt <<<"$depends" && fail "tarvik-cli depends on Qt: $depends"
if [ "$gui" = gui ]; then
  check_contents "$window" usr/bin/tarvik usr/share/man/man1/tarvik.1.gz \
    usr/share/doc/tarvik/copyright usr/share/doc/tarvik/changelog.gz \
    usr/share/applications/tarvik.desktop usr/share/icons/hicolor/32x32/apps/tarvik.png \
    usr/share/icons/hicolor/64x64/apps/tarvik.png usr/share/icons/hicolor/256x256/apps/tarvik.png \
    usr/share/icons/hicolor/scalable/apps/tarvik.svg
  depends=$(dpkg-deb -f "$window" Depends)
  echo "tarvik Depends: $depends"
  for dep in libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n 'tarvik-cli (= 2.6)'; do
    grep -qF "$dep" <<<"$depends" || fail "tarvik: Depends lacks $dep"
  done
fi

# The units, as the package puts them, with the targets they name from this computer's
# systemd. Any complaint fails, also those (unknown keys) that leave the status 0.
root=$work/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
units=$work/units
mkdir -p "$units/lib/systemd/system"
cp -a "$root/." "$units/"
cp -a /lib/systemd/system/*.target "$units/lib/systemd/system/"
MANPATH=$units/usr/share/man systemd-analyze verify --root="$units" \
  /usr/lib/systemd/system/tarvik-convert.service /usr/lib/systemd/system/tarvik-convert.timer \
  >"$work/verify" 2>&1 || { cat "$work/verify"; fail "systemd-analyze verify failed"; }
[ ! -s "$work/verify" ] || { cat "$work/verify"; fail "systemd-analyze verify complained"; }

if [ "$(id -u)" != 0 ]; then
  echo "package test: not root, so the installed tarvik-cli is not run in a chroot"
  exit 77
fi
# The unpacked root as a computer of its own: the libraries tarvik-cli needs, the AMA folder
# of the shared settings (/srv/ama/), and the folders systemd would make for the service.
for lib in $(ldd "$root/usr/bin/tarvik-cli" | grep -o '/[^ ]*'); do
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done
mkdir -p "$root/srv/ama" "$root/var/lib/tarvik" "$root/var/log/tarvik" "$root/home"
cp "$source/samples/ama_20260105_01.ama" "$root/srv/ama/"
touch "$work/marker"
sleep 0.01
run() {  # EXPECTED-STATUS HOME [NAME=VALUE...] -- ARGUMENTS...
  local expected=$1 home=$2 status=0
  shift 2
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  mkdir -p "$root$home"
  env -i HOME="$home" PATH=/usr/bin:/bin "${env[@]}" /usr/sbin/chroot "$root" /usr/bin/tarvik-cli "$@" \
    2>"$work/stderr" || status=$?
  [ "$status" = "$expected" ] || fail "tarvik-cli $* ended with $status: $(cat "$work/stderr")"
}
expect_file() { [ -s "$root$1" ] || fail "no $1 (in the unpacked root: $(cd "$root" && find home var -type f))"; }
expect_none() { [ ! -e "$root$1" ] && [ ! -L "$root$1" ] || fail "$1 is there"; }

# The nightly service's own command line, as the unit gives it, over a file of yesterday:
# the shared settings, the output, the ledger and the days done into /var/lib/tarvik/, the
# report into /var/log/tarvik/.
command=$(sed -n 's|^ExecStart=/usr/bin/tarvik-cli ||p' "$root/usr/lib/systemd/system/tarvik-convert.service")
read -r -a service <<<"$command"
# The cron example is the same nightly run for a computer without systemd timers.
cron=$(sed -n 's|^0 2 \* \* \* tarvik umask 027; /usr/bin/tarvik-cli ||p' \
  "$root/usr/share/doc/tarvik-cli/docs/tarvik-convert.cron")
[ "$cron" = "$command" ] || fail "the cron example's command line is not the service's: ${cron:-none}"
cp "$source/samples/ama_20260105_01.ama" "$root/srv/ama/ama_$(date -d yesterday +%Y%m%d)_01.ama"
run 0 /root -- "${service[@]}"
expect_file "/var/lib/tarvik/$(date -d yesterday +%d%m%Y)_1.txt"
expect_file /var/lib/tarvik/tarvik-ledger.tsv
expect_file /var/lib/tarvik/tarvik-since-last.tsv
expect_file /var/log/tarvik/report.jsonl

# A user who has no settings of his own reads the shared ones and gets none written.
run 0 /home/shared -- --date 2026-01-05
expect_file /var/lib/tarvik/05012026_1.txt
expect_none /home/shared/.config
expect_none /home/shared/.local

# Without shared settings, the first start writes the defaults into the user's settings
# folder and converts into his data folder, made when first needed; error.txt goes there too.
rm "$root/etc/tarvik/Sorvel.ini"
run 0 /home/op -- --date 2026-01-05 -s /srv/ama/
expect_file /home/op/.config/tarvik/Sorvel.ini
expect_file /home/op/.local/share/tarvik/05012026_1.txt
run 3 /home/op -- --date 2026-01-06 -s /srv/ama/ -e
expect_file /home/op/.local/share/tarvik/error.txt
run 0 /home/xdg XDG_CONFIG_HOME=/home/xdg/config XDG_DATA_HOME=/home/xdg/data -- \
  --date 2026-01-05 -s /srv/ama/
expect_file /home/xdg/config/tarvik/Sorvel.ini
expect_file /home/xdg/data/tarvik/05012026_1.txt
expect_none /home/xdg/.config

# Nothing of any run went into the program's folder (nor anywhere else under usr/).
changed=$(find "$root/usr" -newer "$work/marker")
[ -z "$changed" ] || fail "written into the unpacked usr/: $changed"

# Purge, as dpkg runs it once it has removed the conffile: what the nightly conversion left
# of its own goes (the reports, the ledger, the days done, error.txt, the link of a timer
# enabled by hand and the stamp of its last start, /etc/tarvik), the billing data it
# converted stays, and with it the state folder. Both layouts of that folder: a folder of its own (cron's user `tarvik`), and with
# DynamicUser a link into /var/lib/private (the same for the logs).
dpkg-deb -e "$cli" "$work/control"
mkdir -p "$root/bin" "$root/dev"
mknod -m 666 "$root/dev/null" c 1 3 2>/dev/null || true  # else the scripts' >/dev/null makes a file
for tool in /bin/sh /usr/bin/rm /usr/bin/rmdir; do cp -L "$tool" "$root/bin/"; done
purge() {
  mkdir -p "$root/etc/systemd/system/timers.target.wants"
  ln -sfn /usr/lib/systemd/system/tarvik-convert.timer \
    "$root/etc/systemd/system/timers.target.wants/tarvik-convert.timer"
  mkdir -p "$root/var/lib/systemd/timers"
  : >"$root/var/lib/systemd/timers/stamp-tarvik-convert.timer"
  echo "files for 07.01.2026 are not found" >"$root/var/lib/tarvik/error.txt"
  env -i PATH=/usr/bin:/bin /usr/sbin/chroot "$root" /bin/sh -s purge <"$work/control/postrm" ||
    fail "postrm purge failed"
  for f in /var/log/tarvik /var/lib/tarvik/tarvik-ledger.tsv /var/lib/tarvik/tarvik-since-last.tsv \
    /var/lib/tarvik/error.txt /etc/tarvik /etc/systemd/system/timers.target.wants/tarvik-convert.timer \
    /var/lib/systemd/timers/stamp-tarvik-convert.timer; do
    expect_none "$f"
  done
}
purge
expect_file /var/lib/tarvik/05012026_1.txt
rm -rf "$root/var/lib/tarvik"
for d in lib log; do
  mkdir -p "$root/var/$d/private/tarvik"
  ln -s private/tarvik "$root/var/$d/tarvik"
done
printf '2026-01-05\tt\n' >"$root/var/lib/tarvik/tarvik-since-last.tsv"
: >"$root/var/lib/tarvik/tarvik-ledger.tsv"
: >"$root/var/log/tarvik/report.jsonl"
mkdir -p "$root/etc/tarvik"
purge
for f in /var/lib/tarvik /var/lib/private/tarvik /var/log/private/tarvik; do expect_none "$f"; done
echo "package test: ok"
