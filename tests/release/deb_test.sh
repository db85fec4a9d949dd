#!/usr/bin/env bash
# The console program's Debian package: its fields, with Depends as
# dpkg-shlibdeps computes it for the packed program; exactly the expected
# files with root ownership and Debian's modes; a stripped program that prints
# the version; a man page compressed without name or time that man renders
# without warnings; Debian's copyright and changelog files; and lintian, which
# reports no errors and no warnings.
# Usage: deb_test.sh <dist folder> <scratch folder>
set -u
. "$(dirname "$0")/lib.sh"
dist=${1:?usage: deb_test.sh <dist folder> <scratch folder>}
mkdir -p "${2:?usage}"
scratch=$(cd "$2" && pwd)/deb
if [ "$with_cli" = no ]; then
  echo "deb_test: SKIPPED: no console program in these sources"
  exit 0
fi
arch=$(dpkg --print-architecture)
deb=$dist/quorvel-cli_${version}-1_$arch.deb
echo "deb_test: $deb"
[ -f "$deb" ] || { fail "no $deb"; finish deb_test; }

field() { dpkg-deb -f "$deb" "$1"; }
check_eq "Package" quorvel-cli "$(field Package)"
check_eq "Version" "$version-1" "$(field Version)"
check_eq "Architecture" "$arch" "$(field Architecture)"
check_eq "Section" utils "$(field Section)"
check_eq "Priority" optional "$(field Priority)"
check_eq "Suggests: the download clients" "aria2 | curl | wget" "$(field Suggests)"
check "Maintainer is a name and an address" grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' <<<"$(field Maintainer)"
check "Installed-Size is given" grep -Eq '^[0-9]+$' <<<"$(field Installed-Size)"

rm -rf "$scratch"
mkdir -p "$scratch/root"
dpkg-deb -x "$deb" "$scratch/root"
program=$scratch/root/usr/bin/quorvel-cli

# Depends, computed again from the packed program (dpkg-shlibdeps reads the
# package name from a debian/control beside it).
mkdir -p "$scratch/shlibdeps/debian"
printf 'Source: quorvel\n\nPackage: quorvel-cli\nArchitecture: any\n' >"$scratch/shlibdeps/debian/control"
computed=$(cd "$scratch/shlibdeps" && dpkg-shlibdeps -O "$program" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
split_deps() { tr ',' '\n' | sed 's/^ *//; s/ *$//' | LC_ALL=C sort; }
check "dpkg-shlibdeps computes dependencies" test -n "$computed"
check_eq "Depends is what dpkg-shlibdeps computes" "$(split_deps <<<"$computed")" \
  "$(field Depends | split_deps)"

# Contents: mode, owner and path of every member.
listing=$(dpkg-deb -c "$deb" | awk '$6 != "./" {print $1, $2, $6}' | sed 's|/$||' | LC_ALL=C sort -k3)
expected=$(LC_ALL=C sort -k3 <<EOT
drwxr-xr-x root/root ./usr
drwxr-xr-x root/root ./usr/bin
-rwxr-xr-x root/root ./usr/bin/quorvel-cli
drwxr-xr-x root/root ./usr/share
drwxr-xr-x root/root ./usr/share/doc
drwxr-xr-x root/root ./usr/share/doc/quorvel-cli
-rw-r--r-- root/root ./usr/share/doc/quorvel-cli/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/quorvel-cli/copyright
drwxr-xr-x root/root ./usr/share/man
drwxr-xr-x root/root ./usr/share/man/man1
-rw-r--r-- root/root ./usr/share/man/man1/quorvel-cli.1.gz
drwxr-xr-x root/root ./usr/share/lintian
drwxr-xr-x root/root ./usr/share/lintian/overrides
-rw-r--r-- root/root ./usr/share/lintian/overrides/quorvel-cli
EOT
)
check_eq "members: modes, owners and paths" "$expected" "$listing"

check "the program is a stripped $arch ELF program" \
  grep -q "ELF 64-bit LSB pie executable, x86-64.*, stripped$" <<<"$(file -b "$program")"
check_eq "quorvel-cli --version" "quorvel-cli $version" "$("$program" --version 2>&1)"

# gzip -9n: no file name (FLG bit 3) and no time stamp (MTIME 0) in the header.
no_name_no_time() { [ "$(od -An -tx1 -j3 -N5 "$1" | tr -d ' \n')" = 0000000000 ]; }
manpage=$scratch/root/usr/share/man/man1/quorvel-cli.1.gz
for gz in "$manpage" "$scratch/root/usr/share/doc/quorvel-cli/changelog.Debian.gz"; do
  check "$(basename "$gz") is gzip data without name and time" no_name_no_time "$gz"
done
check "the man page is the one in docs/, below its header" \
  cmp -s <(gzip -dc "$manpage" | sed 1d) <(sed 1d "$src/docs/quorvel-cli.1")
check "the man page's header names this version" \
  grep -q "^\.TH .*\"quorvel-cli $version\"" <<<"$(gzip -dc "$manpage" | head -1)"
# As lintian renders it: every warning of man and groff goes to standard error.
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manpage" 2>"$scratch/man.err" | wc -c)
check "man -l renders the man page (${rendered} bytes)" test "$rendered" -gt 500
check "man -l renders it without warnings" test ! -s "$scratch/man.err"
[ -s "$scratch/man.err" ] && sed 's/^/        /' "$scratch/man.err"
# Without the overstrikes that embolden and underline.
plain=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$manpage" 2>/dev/null | sed 's/.\x08//g')
check "the rendered page names the program" grep -q "quorvel-cli" <<<"$plain"

copyright=$scratch/root/usr/share/doc/quorvel-cli/copyright
check_eq "copyright is in the machine-readable format" \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$(head -1 "$copyright")"
check "copyright names the holder and the licence" grep -qx "Copyright: 2026 Veskaran" "$copyright"
check_eq "the changelog's newest entry is this version" "quorvel-cli ($version-1) unstable; urgency=medium" \
  "$(gzip -dc "$scratch/root/usr/share/doc/quorvel-cli/changelog.Debian.gz" | head -1)"

# lintian: errors and warnings fail; the informational tags are shown.
lintian_out=$(lintian --info --display-info --tag-display-limit 0 "$deb" 2>&1)
grep -v '^N:\|root privileges' <<<"$lintian_out" | sed 's/^/        lintian: /'
check_not "lintian reports no errors or warnings" grep -q '^[EW]:' <<<"$lintian_out"
finish deb_test
