# Shared by the release tests (sourced, not run): checks that count their
# failures, and the facts the packages are checked against.
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
failures=0

pass() { echo "  ok    $*"; }
fail() {
  echo "  FAIL  $*"
  failures=$((failures + 1))
}
# check <what> <command...>: the command succeeds.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
# check_not <what> <command...>: the command fails.
check_not() {
  local what=$1
  shift
  if "$@"; then fail "$what"; else pass "$what"; fi
}
# check_eq <what> <expected> <actual>
check_eq() {
  if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: expected [$2], got [$3]"; fi
}
# finish <test name>: the summary line and the exit status.
finish() {
  if [ "$failures" -eq 0 ]; then
    echo "$1: all checks passed"
    exit 0
  fi
  echo "$1: $failures check(s) failed"
  exit 1
}

# The version, read where it is written: the top-level project().
version=$(sed -n 's/^project(Quorvel VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || { echo "no project version in $src/CMakeLists.txt" >&2; exit 1; }
# Once the sources hold the console program, every package carries it.
with_cli=no
[ -f "$src/src/cli/CMakeLists.txt" ] && with_cli=yes

# The Windows packages' files, in the zip's (C locale) order.
windows_files() {
  local names=(LICENSE.txt README.txt quorvel.exe)
  [ "$with_cli" = yes ] && names+=(quorvel-cli.exe)
  printf '%s\n' "${names[@]}" | LC_ALL=C sort
}

# crlf_only <file>: every line, the last one too, ends with CR LF.
crlf_only() {
  [ -s "$1" ] && ! grep -q $'[^\r]$\\|^$' "$1" && [ "$(tail -c2 "$1" | od -An -tx1 | tr -d ' ')" = 0d0a ]
}
