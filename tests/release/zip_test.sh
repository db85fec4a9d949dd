#!/usr/bin/env bash
# The Windows zip: exactly the programs and the two texts, with sensible modes;
# the programs are stripped i686 programs that carry the version; README.txt is
# the README's user sections and LICENSE.txt the licence, both with CR LF.
# Usage: zip_test.sh <dist folder> <scratch folder>
set -u
. "$(dirname "$0")/lib.sh"
dist=${1:?usage: zip_test.sh <dist folder> <scratch folder>}
mkdir -p "${2:?usage}"
scratch=$(cd "$2" && pwd)/zip
zip_file=$dist/quorvel-$version-win32.zip
echo "zip_test: $zip_file"
[ -f "$zip_file" ] || { fail "no $zip_file"; finish zip_test; }

check "the archive tests sound (unzip -t)" unzip -tqq "$zip_file"
check_eq "members: the programs and the texts, no folders" \
  "$(windows_files)" "$(unzip -Z1 "$zip_file" | LC_ALL=C sort)"
modes=$(zipinfo "$zip_file" | awk '$1 ~ /^[-d]/ {print $NF, $1}' | LC_ALL=C sort)
expected_modes=$(windows_files | while read -r f; do
  case $f in *.exe) echo "$f -rwxr-xr-x" ;; *) echo "$f -rw-r--r--" ;; esac
done)
check_eq "modes: programs 0755, texts 0644" "$expected_modes" "$modes"

rm -rf "$scratch"
mkdir -p "$scratch"
unzip -q "$zip_file" -d "$scratch"
for exe in quorvel.exe quorvel-cli.exe; do
  [ -f "$scratch/$exe" ] || continue
  case $exe in quorvel.exe) kind=GUI ;; *) kind=console ;; esac
  check "$exe is a 32-bit Windows $kind program" \
    grep -q "PE32 executable ($kind) Intel 80386" <<<"$(file -b "$scratch/$exe")"
  check_not "$exe carries no debugging sections" \
    grep -q '\.debug_' <<<"$(i686-w64-mingw32-objdump -h "$scratch/$exe")"
done
# The version resource's texts (UTF-16 strings: the value follows its name).
for key in FileVersion ProductVersion; do
  check_eq "quorvel.exe's $key" "$version" \
    "$(strings -el "$scratch/quorvel.exe" | grep -A1 -x "$key" | sed -n 2p)"
done

readme=$scratch/README.txt
check "README.txt has CR LF line ends only" crlf_only "$readme"
check_eq "README.txt starts with the title and version" "# Quorvel $version" "$(head -1 "$readme" | tr -d '\r')"
headings=("## Command line" "## Installing")
[ "$with_cli" = yes ] && headings+=("## Console program: quorvel-cli")
for heading in "${headings[@]}"; do
  check "README.txt holds \"$heading\"" grep -qx "$heading"$'\r' "$readme"
done
for heading in "## Building" "## Layout" "## Performance"; do
  check_not "README.txt leaves out \"$heading\"" grep -q "^$heading" "$readme"
done
check_not "README.txt holds no pictures or section marks" grep -q '^!\[\|<!--' "$readme"
check "LICENSE.txt has CR LF line ends only" crlf_only "$scratch/LICENSE.txt"
check "LICENSE.txt is the licence" cmp -s <(tr -d '\r' <"$scratch/LICENSE.txt") "$src/LICENSE"
check "LICENSE.txt names the holder" grep -q "^Copyright (c) 2026 Veskaran"$'\r$' "$scratch/LICENSE.txt"
finish zip_test
