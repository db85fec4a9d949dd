#!/usr/bin/env bash
# The installer under Wine, in a throwaway prefix: a silent install puts the
# programs, the Start-menu shortcut and the uninstall entry in place with the
# right values; the installed console program runs; a silent uninstall, started
# as Windows starts it from the uninstall entry, removes all of that and keeps
# the user's settings key.
# Usage: installer_test.sh <dist folder> <scratch folder>
set -u
. "$(dirname "$0")/lib.sh"
# Wine wants a display even for a silent installer.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
dist=${1:?usage: installer_test.sh <dist folder> <scratch folder>}
scratch=${2:?usage}
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
setup=$(cd "$dist" && pwd)/quorvel-$version-setup.exe
zip_file=$(cd "$dist" && pwd)/quorvel-$version-win32.zip
echo "installer_test: $setup"
[ -f "$setup" ] || { fail "no $setup"; finish installer_test; }

# Before any Wine: the installer's manifest asks for the user's own rights, and
# its version resource carries the version.
check "the installer asks for no administrator rights (asInvoker)" \
  grep -aq 'requestedExecutionLevel level="asInvoker"' "$setup"
for key in FileVersion ProductVersion; do
  check_eq "the installer's $key" "$version" \
    "$(strings -el "$setup" | grep -A1 -x "$key" | sed -n 2p)"
done

# NSIS installers are 32-bit programs.
if [ "$("$src/scripts/win-test-arch.sh")" != win32 ]; then
  echo "installer_test: the rest SKIPPED: this machine's Wine cannot start 32-bit programs"
  finish installer_test
fi

export WINEPREFIX=$scratch/wineprefix-installer
export WINEDEBUG=-all
# No Mono or Gecko; and no winemenubuilder, which would copy the Start-menu
# shortcut into the desktop's menus outside the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=$("$src/scripts/wine-pick.sh" "$setup") || exit 1
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

# wine_quiet <command...>: a Windows command's output without CR, bounded in time.
wine_quiet() { timeout 120 "$wine" "$@" 2>/dev/null | tr -d '\r'; }
# settle: waits until every program of the prefix has ended.
settle() { timeout 120 "$wineserver" -w; }
# reg_values <key>: "name<TAB>data" lines of a registry key's values.
reg_values() {
  wine_quiet reg query "$1" | sed -n 's/^    \([^ ].*\)    REG_[A-Z_]*    \(.*\)$/\1\t\2/p'
}
reg_value() { reg_values "$1" | awk -F'\t' -v name="$2" '$1 == name {print $2}'; }
key_exists() { timeout 120 "$wine" reg query "$1" >/dev/null 2>&1; }
# to_unix <windows path>
to_unix() { wine_quiet winepath -u "$1"; }
# path_in_file <file> <text>: the file holds the text in ANSI or UTF-16.
path_in_file() {
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); t = sys.argv[2]
sys.exit(0 if t.encode("latin-1") in d or t.encode("utf-16-le") in d else 1)' "$1" "$2"
}

started=$SECONDS
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
timeout 300 "$wine" wineboot --init >/dev/null 2>&1
settle
echo "installer_test: fresh Wine prefix in $((SECONDS - started)) s"

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'
settings_key='HKCU\Software\Veskaran Freeware\Quorvel'
# The user's settings, there before the install.
wine_quiet reg add "$settings_key" /v version /t REG_DWORD /d 10 /f >/dev/null
wine_quiet reg add "$settings_key" /v URL /t REG_SZ /d 'pics/img&A.jpg' /f >/dev/null

local_appdata=$(wine_quiet cmd /c 'echo %LOCALAPPDATA%')
appdata=$(wine_quiet cmd /c 'echo %APPDATA%')
install_dir="$local_appdata\\Programs\\Quorvel"
install_unix=$(to_unix "$install_dir")
shortcut_unix=$(to_unix "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvel.lnk")

# Silent install.
started=$SECONDS
timeout 120 "$wine" "$setup" /S >/dev/null 2>&1
status=$?
settle
echo "installer_test: silent install in $((SECONDS - started)) s"
check_eq "the installer ends with status 0" 0 "$status"

# Every file of the zip, the same bytes, and the uninstaller.
mkdir -p "$scratch/installer-zip"
rm -rf "$scratch/installer-zip"/*
unzip -qq "$zip_file" -d "$scratch/installer-zip"
check_eq "installed: the zip's files and the uninstaller" \
  "$( (windows_files; echo uninstall.exe) | LC_ALL=C sort)" \
  "$(ls -1 "$install_unix" 2>/dev/null | LC_ALL=C sort)"
while read -r f; do
  check "installed $f equals the zip's" cmp -s "$scratch/installer-zip/$f" "$install_unix/$f"
done < <(windows_files)
check "the Start-menu shortcut exists" test -f "$shortcut_unix"
check "the shortcut starts the installed quorvel.exe" \
  path_in_file "$shortcut_unix" "$install_dir\\quorvel.exe"

values=$(reg_values "$uninstall_key")
echo "$values" | sed 's/^/        /'
value() { awk -F'\t' -v name="$1" '$1 == name {print $2}' <<<"$values"; }
check_eq "DisplayName" "Quorvel" "$(value DisplayName)"
check_eq "DisplayVersion" "$version" "$(value DisplayVersion)"
check_eq "Publisher" "Veskaran Freeware" "$(value Publisher)"
check_eq "UninstallString" "\"$install_dir\\uninstall.exe\"" "$(value UninstallString)"
check_eq "InstallLocation" "$install_dir" "$(value InstallLocation)"
check_eq "DisplayIcon" "$install_dir\\quorvel.exe" "$(value DisplayIcon)"
# EstimatedSize is in KiB: the installed files' bytes, give or take a rounding.
bytes=$(find "$install_unix" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
estimated=$(($(value EstimatedSize)))
check "EstimatedSize $estimated KiB matches the installed $bytes bytes" \
  test $((bytes / 1024 - estimated)) -ge -1 -a $((bytes / 1024 - estimated)) -le 1 -a "$bytes" -gt 0

if [ "$with_cli" = yes ]; then
  check_eq "the installed quorvel-cli.exe --version" "quorvel-cli $version" \
    "$(wine_quiet "$install_dir\\quorvel-cli.exe" --version)"
fi

# Silent uninstall as Windows starts it. The uninstaller copies itself to the
# temporary folder, starts the copy and ends at once; waiting for every program
# of the prefix to end waits for the copy too.
uninstall_command=$(value UninstallString)
uninstall_program=${uninstall_command//\"/}
started=$SECONDS
timeout 120 "$wine" "$uninstall_program" /S >/dev/null 2>&1
status=$?
settle
echo "installer_test: silent uninstall in $((SECONDS - started)) s"
check_eq "the uninstaller ends with status 0" 0 "$status"
check "the program folder is gone" test ! -e "$install_unix"
check "the Start-menu shortcut is gone" test ! -e "$shortcut_unix"
check_not "the uninstall key is gone" key_exists "$uninstall_key"
check_eq "the settings key keeps its values" "$(printf 'URL\tpics/img&A.jpg\nversion\t0xa')" \
  "$(reg_values "$settings_key" | LC_ALL=C sort)"

if [ "$failures" -eq 0 ]; then
  timeout 60 "$wineserver" -k 2>/dev/null
  rm -rf "$WINEPREFIX"
else
  echo "installer_test: the prefix stays for a look: $WINEPREFIX"
fi
finish installer_test
