#!/usr/bin/env bash
# A large run to -o FILE stopped by SIGINT, SIGTERM and SIGKILL: FILE keeps its
# old bytes and no temporary file remains, and the first two end with 130 and
# 143 and say so.
#
# Usage: cli_signals.sh PROGRAM
set -u
[ $# = 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

work=$(mktemp -d /tmp/quorvel-cli-signals.XXXXXX)
pid=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

# About 2.3 GB (1e8 entries): seconds of writing, time enough to stop it. It
# is stopped as soon as its list has begun; the file size limit (4 GB) keeps a
# run that is not stopped from filling the disk.
free_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "${free_kb:-0}" -lt 3000000 ]; then
    echo "SKIP: the signal tests need 3 GB free in $work"
    exit 0
fi
ulimit -f 8388608

tests=0
failures=0
fail() {
    failures=$((failures + 1))
    echo "FAIL: $*"
}

# The descriptor of the list being written, once it holds a megabyte; empty
# when the run has not got there within 10 s.
list_fd() {
    local fd link
    for _ in $(seq 1 200); do
        for fd in /proc/"$pid"/fd/*; do
            link=$(readlink "$fd" 2>/dev/null) || continue
            case "$link" in "$work"/*) ;; *) continue ;; esac
            [ "$link" = "$work/list.txt" ] && continue
            if [ "$(stat -L -c %s "$fd" 2>/dev/null || echo 0)" -gt 1000000 ]; then
                echo "$link"
                return
            fi
        done
        sleep 0.05
    done
}

# stop SIGNAL STATUS MESSAGE: starts a large run, sends SIGNAL while it writes,
# and checks the status, standard error, FILE and the folder.
stop() {
    local signal=$1 want_status=$2 want_message=$3
    tests=$((tests + 1))
    rm -f "$work"/*
    printf 'the old list\n' >list.txt
    "$cli" -f urls -A 00000000:99999999 -o list.txt 'http://example.org/photos/&A.jpg' \
        2>err.txt &
    pid=$!
    local link
    link=$(list_fd)
    if [ -z "$link" ]; then
        fail "$signal: the run did not begin writing"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=""
        return
    fi
    kill -s "$signal" "$pid"
    { wait "$pid"; } 2>/dev/null
    local status=$?
    pid=""
    local names
    names=$(ls -A)
    [ "$status" = "$want_status" ] || fail "$signal: status $status, expected $want_status"
    [ "$(cat list.txt)" = "the old list" ] || fail "$signal: the old file changed"
    [ "$names" = $'err.txt\nlist.txt' ] || fail "$signal: files left: $(echo $names)"
    [ "$(cat err.txt)" = "$want_message" ] || fail "$signal: standard error: $(cat err.txt)"
    echo "$signal while writing ($link): status $status, files: $(echo $names)"
}

stop INT 130 "quorvel-cli: aborted!"
stop TERM 143 "quorvel-cli: aborted!"
# SIGKILL leaves no chance to clean up: only a list without a name (O_TMPFILE)
# vanishes with the process; a named temporary file would stay.
stop KILL 137 ""

echo "$tests signal checks, $failures failed"
[ "$failures" = 0 ]
