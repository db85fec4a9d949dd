#!/usr/bin/env bash
# Packs the release from two built trees:
#   quorvel-<version>-win32.zip and quorvel-<version>-setup.exe from the i686 build,
#   quorvel-cli_<version>-<release>_amd64.deb from the native build (CPack DEB),
# and writes SHA256SUMS beside them.
# Usage: make-dist.sh <win32 build> <native build> <output folder>
# `make dist` builds both trees from scratch first; `make test` packs its own builds.
set -euo pipefail
win32=${1:?usage: make-dist.sh <win32 build> <native build> <output folder>}
host=${2:?usage}
out=${3:?usage}
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
win32=$(cd "$win32" && pwd)
host=$(cd "$host" && pwd)

cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }
version=$(cache_value "$win32" CMAKE_PROJECT_VERSION)
[ -n "$version" ] || { echo "make-dist: $win32 is not a configured build" >&2; exit 1; }
if [ "$(cache_value "$host" CMAKE_PROJECT_VERSION)" != "$version" ]; then
  echo "make-dist: $win32 and $host are builds of different versions" >&2
  exit 1
fi
# Once the sources hold the console program, every package must carry it.
with_cli=no
[ -f "$src/src/cli/CMakeLists.txt" ] && with_cli=yes

# Archive members get the time of the last commit, so that packing the same
# build twice gives the same bytes.
stamp=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)}

# Windows: the install tree is the zip's content and the installer's payload.
stage=$win32/package/stage
rm -rf "$stage"
cmake --install "$win32" --prefix "$stage" --strip >/dev/null
if [ "$with_cli" = yes ] && [ ! -f "$stage/quorvel-cli.exe" ]; then
  echo "make-dist: the Windows build has no quorvel-cli.exe" >&2
  exit 1
fi
find "$stage" -type f -exec touch -d "@$stamp" {} +

zip_file=$out/quorvel-$version-win32.zip
rm -f "$zip_file"
(cd "$stage" && find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort |
  zip -X -q -@ "$zip_file")

setup_file=$out/quorvel-$version-setup.exe
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$stage" -DICON="$src/src/resources/quorvel.ico" \
  -DOUTFILE="$setup_file" "$src/packaging/windows/quorvel.nsi"

# Debian: CPack's DEB generator, configured where the console program is built.
if [ -f "$host/CPackConfig.cmake" ]; then
  rm -f "$host"/package/*.deb
  if ! (cd "$host" && SOURCE_DATE_EPOCH=$stamp cpack -G DEB --config CPackConfig.cmake \
    >"$host/package/cpack.log" 2>&1); then
    cat "$host/package/cpack.log" >&2
    exit 1
  fi
  deb_files=("$host"/package/quorvel-cli_*.deb)
  cp "${deb_files[@]}" "$out/"
elif [ "$with_cli" = yes ]; then
  echo "make-dist: $host has no package configuration for the console program" >&2
  exit 1
else
  echo "make-dist: note: no console program in these sources, so no .deb"
fi

(cd "$out" && rm -f SHA256SUMS && sha256sum -- quorvel-* >SHA256SUMS)
echo "make-dist: $out"
(cd "$out" && ls -l --time-style=+ -- quorvel-* | awk '{printf "  %10d  %s\n", $5, $NF}')
