#!/usr/bin/env bash
# Small volumes for the end-to-end fault tests, as drives of the build's Wine
# prefix: Q: a 1 MiB tmpfs (a disk that fills up), R: a read-only tmpfs holding
# one list, R:\list.grx. Where mounting is not allowed, a drive is a plain
# folder holding unavailable.txt with the reason, and the tests that need it
# say so and are skipped.
# Usage: fault_volumes.sh setup FOLDER PROGRAM.exe | cleanup FOLDER
# FOLDER holds the mount points; PROGRAM.exe, any Windows program of the
# build, is run once so that the prefix exists before the drives are added
# (creating a prefix that already has them can hang).
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${QUORVEL_WINEPREFIX:?QUORVEL_WINEPREFIX must name the Wine prefix of the build}"
action=${1:?setup or cleanup}
base=${2:?folder for the mount points}
dosdevices=$QUORVEL_WINEPREFIX/dosdevices
full=$base/full
readonly=$base/readonly

cleanup() {
  local m
  for m in "$full" "$readonly"; do
    if mountpoint -q "$m" 2>/dev/null; then
      umount "$m" || umount -l "$m"
    fi
  done
  rm -f "$dosdevices/q:" "$dosdevices/r:"
  # Only plain folders are left to remove; never the contents of a mount.
  for m in "$full" "$readonly"; do
    mountpoint -q "$m" 2>/dev/null || rm -rf "$m"
  done
}

# mount_volume DIR OPTIONS: a tmpfs of 1 MiB at DIR, or unavailable.txt in DIR.
mount_volume() {
  local dir=$1 options=$2 why
  mkdir -p "$dir"
  if why=$(mount -t tmpfs -o "size=1m,mode=0777,$options" quorvel-e2e "$dir" 2>&1); then
    return 0
  fi
  echo "cannot mount a small tmpfs here (${why:-mount failed})" >"$dir/unavailable.txt"
  return 1
}

case $action in
setup)
  cleanup
  if [ ! -f "$QUORVEL_WINEPREFIX/system.reg" ]; then
    "$here/../../scripts/wine-run.sh" "${3:?a Windows program to create the prefix with}" >/dev/null 2>&1
  fi
  mkdir -p "$base" "$dosdevices"
  mount_volume "$full" rw
  if mount_volume "$readonly" rw; then
    printf 'URL: old\r\nFile: old\r\n' >"$readonly/list.grx"
    if ! why=$(mount -o remount,ro "$readonly" 2>&1); then
      umount "$readonly"
      echo "cannot make a tmpfs read-only here ($why)" >"$readonly/unavailable.txt"
    fi
  fi
  ln -s "$full" "$dosdevices/q:"
  ln -s "$readonly" "$dosdevices/r:"
  for d in "$full" "$readonly"; do
    [ -f "$d/unavailable.txt" ] && echo "note: $(cat "$d/unavailable.txt"); the tests that need $d are skipped"
  done
  exit 0
  ;;
cleanup)
  cleanup
  exit 0
  ;;
*)
  echo "usage: $0 setup FOLDER PROGRAM.exe | cleanup FOLDER" >&2
  exit 2
  ;;
esac
