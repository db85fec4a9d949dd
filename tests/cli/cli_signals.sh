#!/usr/bin/env bash
# The console program's fault cases on Linux, each checking the exit status and
# message, the old list byte for byte with its mode, owner and link, and that
# the folder holds nothing else:
# - a large run to -o FILE stopped by SIGINT, SIGTERM, SIGHUP and SIGKILL;
# - a run waiting for the reader of a fifo or pipe, stopped by the first signal;
# - /dev/stdout and its kin, written through and never replaced;
# - a read-only list, symbolic links (dangling, in a loop), another user's list.
#
# Usage: cli_signals.sh PROGRAM
set -u
[ $# = 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

work=$(mktemp -d /tmp/quorvel-cli-signals.XXXXXX)
pid=""
reader=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    [ -n "$reader" ] && kill -KILL "$reader" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

tests=0
failures=0
fail() {
    failures=$((failures + 1))
    echo "FAIL: $*"
}

# Every name in the folder, on one line.
names() {
    echo $(ls -A)
}

# ---- a large run stopped while it writes ------------------------------------
# README, "What Quorvel guarantees", "the process is killed during a run" and
# "quorvel-cli stopped by Ctrl-C, SIGTERM or SIGHUP".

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
    [ "$status" = "$want_status" ] || fail "$signal: status $status, expected $want_status"
    [ "$(cat list.txt)" = "the old list" ] || fail "$signal: the old file changed"
    [ "$(names)" = "err.txt list.txt" ] || fail "$signal: files left: $(names)"
    [ "$(cat err.txt)" = "$want_message" ] || fail "$signal: standard error: $(cat err.txt)"
    echo "$signal while writing ($link): status $status, files: $(names)"
}

# About 2.3 GB (1e8 entries): seconds of writing, time enough to stop it. It
# is stopped as soon as its list has begun; the file size limit (4 GB) keeps a
# run that is not stopped from filling the disk.
free_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "${free_kb:-0}" -lt 3000000 ]; then
    echo "SKIP: the large runs need 3 GB free in $work"
else
    ulimit -f 8388608
    stop INT 130 "quorvel-cli: aborted!"
    stop TERM 143 "quorvel-cli: aborted!"
    stop HUP 129 "quorvel-cli: aborted!" # a closed terminal
    # SIGKILL leaves no chance to clean up: only a list without a name
    # (O_TMPFILE) vanishes with the process; a named temporary file would stay
    # until the next run into the folder.
    stop KILL 137 ""
fi

# ---- a run waiting for a reader ----------------------------------------------

# Waits up to 2 s for the run to end; its status in $status, 999 when it is
# still running (then it is killed).
end_of_run() {
    status=999
    for _ in $(seq 1 40); do
        if ! kill -0 "$pid" 2>/dev/null; then
            { wait "$pid"; } 2>/dev/null
            status=$?
            break
        fi
        sleep 0.05
    done
    if [ "$status" = 999 ]; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    pid=""
}

# True once the run's writing thread (which starts after the signals are
# caught) sleeps in the kernel waiting for a pipe (in poll, or in the pipe's or
# fifo's own wait), within 5 s. Before that, the shell's own redirect of the
# background job may wait on the fifo too.
waiting() {
    local task tasks
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || return 1
        tasks=(/proc/"$pid"/task/*)
        if [ "$(cat /proc/"$pid"/comm 2>/dev/null)" != quorvel-cli ] || [ ${#tasks[@]} -lt 2 ]; then
            sleep 0.05
            continue
        fi
        for task in "${tasks[@]}"; do
            case "$(cat "$task/wchan" 2>/dev/null)" in
            *poll* | *pipe* | *fifo* | *partner*) return 0 ;;
            esac
        done
        sleep 0.05
    done
    return 1
}

# README, "What Quorvel guarantees", "quorvel-cli stopped by Ctrl-C, SIGTERM or
# SIGHUP, also while it waits for the reader of a fifo or pipe".
# blocked NAME SIGNAL STATUS HOW: a run that waits on the fifo "p" (HOW: -o p
# with no reader, -o p with a reader that sleeps, - or /dev/stdout as the
# writing end of p) must end at the first SIGNAL at once.
blocked() {
    local name=$1 signal=$2 want_status=$3 how=$4
    tests=$((tests + 1))
    rm -rf "$work"/*
    mkfifo p
    if [ "$how" != no-reader ]; then
        sleep 60 <p &
        reader=$!
    fi
    local args=(-f urls -A 00000000:99999999 'http://example.org/photos/&A.jpg')
    case "$how" in
    no-reader | reader) "$cli" -o p "${args[@]}" 2>err.txt & ;;
    *) "$cli" -o "$how" "${args[@]}" 2>err.txt >p & ;;
    esac
    pid=$!
    if ! waiting; then
        fail "$name: the run did not come to wait for the reader"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=""
    else
        kill -s "$signal" "$pid"
        end_of_run
        [ "$status" = "$want_status" ] ||
            fail "$name: status $status, expected $want_status (999: still running after 2 s)"
        [ "$(cat err.txt)" = "quorvel-cli: aborted!" ] ||
            fail "$name: standard error: $(cat err.txt)"
        [ "$(names)" = "err.txt p" ] || fail "$name: files left: $(names)"
        echo "$name, $signal: status $status"
    fi
    if [ -n "$reader" ]; then
        kill -KILL "$reader" 2>/dev/null
        wait "$reader" 2>/dev/null
        reader=""
    fi
}

blocked "a fifo without a reader" INT 130 no-reader
blocked "a fifo without a reader" HUP 129 no-reader
blocked "a fifo whose reader sleeps" TERM 143 reader
blocked "a fifo whose reader sleeps" INT 130 reader
blocked "-o - into a pipe whose reader sleeps" TERM 143 -
blocked "-o /dev/stdout into a pipe whose reader sleeps" HUP 129 /dev/stdout

# ---- where the list goes -----------------------------------------------------

# README, "What Quorvel guarantees", "quorvel-cli -o /dev/stdout, /dev/stderr,
# /dev/fd/N, /proc/self/fd/N": written through, the file behind never replaced.

job=(-A 1:2 'http://h/&A' 'f&A')
"$cli" "${job[@]}" >list.expected
[ "$(wc -c <list.expected)" = 54 ] || fail "the list to compare with: $(wc -c <list.expected) bytes"
printf '# header\n' >header
printf '# footer\n' >footer
cat header list.expected footer >framed.expected

# framed NAME COMMAND: COMMAND (run by bash in a fresh folder holding header,
# footer and list.expected, "$cli" and "${job[@]}" at hand) leaves out.txt as
# header, list, footer, and exits 0 with nothing on standard error.
framed() {
    local name=$1 command=$2
    tests=$((tests + 1))
    mkdir -p framed && rm -rf framed/* && cp header footer list.expected framed/
    (cd framed && cli=$cli && eval "$command") 2>framed.err
    local status=$?
    [ "$status" = 0 ] || fail "$name: status $status"
    [ ! -s framed.err ] || fail "$name: standard error: $(cat framed.err)"
    cmp -s framed/out.txt framed.expected || fail "$name: out.txt is not header, list, footer"
    [ "$(cd framed && names)" = "footer header list.expected out.txt" ] ||
        fail "$name: files: $(cd framed && names)"
}

framed "{ ...; } >out.txt with -o /dev/stdout" \
    '{ cat header; "$cli" -o /dev/stdout "${job[@]}"; cat footer; } >out.txt'
framed "-o /dev/stdout >>out.txt" \
    'cat header >out.txt; "$cli" -o /dev/stdout "${job[@]}" >>out.txt; cat footer >>out.txt'
framed "-o /dev/stderr 2>>out.txt" \
    'cat header >out.txt; "$cli" -o /dev/stderr "${job[@]}" 2>>out.txt; cat footer >>out.txt'
framed "-o /dev/fd/3 3>>out.txt" \
    'cat header >out.txt; "$cli" -o /dev/fd/3 "${job[@]}" 3>>out.txt; cat footer >>out.txt'
framed "{ ...; } >out.txt with -o /proc/self/fd/1" \
    '{ cat header; "$cli" -o /proc/self/fd/1 "${job[@]}"; cat footer; } >out.txt'

# fault NAME STATUS MESSAGE: runs the job with -o list.txt in the current
# folder and checks status and standard error.
fault() {
    local name=$1 want_status=$2 want_message=$3
    tests=$((tests + 1))
    "$cli" -o list.txt "${job[@]}" 2>err.txt
    local status=$?
    [ "$status" = "$want_status" ] || fail "$name: status $status, expected $want_status"
    [ "$(cat err.txt)" = "$want_message" ] || fail "$name: standard error: $(cat err.txt)"
    rm -f err.txt
}

# README, "What Quorvel guarantees", "a read-only list, or a folder as the
# target": refused before anything is written, root too, with the system's text.
mkdir faults && cd faults || exit 1
printf 'the old list\n' >list.txt
chmod 0444 list.txt
fault "a read-only list" 1 "quorvel-cli: -o list.txt: Permission denied"
[ "$(cat list.txt)" = "the old list" ] || fail "a read-only list: the old file changed"
[ "$(stat -c %a list.txt)" = 444 ] || fail "a read-only list: mode $(stat -c %a list.txt)"
[ "$(names)" = "list.txt" ] || fail "a read-only list: files: $(names)"
rm -f list.txt

# README, "What Quorvel guarantees", "a symbolic link as the list (Linux)": a
# dangling link creates its target and stays a link, as a shell redirect does.
mkdir real
ln -s real/list.txt list.txt
fault "a dangling link" 0 ""
[ -L list.txt ] && [ "$(readlink list.txt)" = real/list.txt ] ||
    fail "a dangling link: no longer the link it was"
cmp -s real/list.txt ../list.expected || fail "a dangling link: its target is not the list"
[ "$(names) / $(cd real && names)" = "list.txt real / list.txt" ] ||
    fail "a dangling link: files: $(names) / $(cd real && names)"
rm -rf real list.txt

# A link loop is an error; nothing is written.
ln -s loop list.txt
ln -s list.txt loop
fault "a link loop" 1 "quorvel-cli: -o list.txt: Too many levels of symbolic links"
[ "$(readlink list.txt) $(readlink loop)" = "loop list.txt" ] || fail "a link loop: links changed"
[ "$(names)" = "list.txt loop" ] || fail "a link loop: files: $(names)"
rm -f list.txt loop

# README, "What Quorvel guarantees", "root replacing another user's list
# (Linux)": it keeps its owner, group and mode.
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1 && getent group nogroup >/dev/null; then
    printf 'the old list\n' >list.txt
    chown nobody:nogroup list.txt
    chmod 0640 list.txt
    fault "another user's list" 0 ""
    [ "$(stat -c '%U:%G %a' list.txt)" = "nobody:nogroup 640" ] ||
        fail "another user's list: now $(stat -c '%U:%G %a' list.txt)"
    cmp -s list.txt ../list.expected || fail "another user's list: not the new list"
    [ "$(names)" = "list.txt" ] || fail "another user's list: files: $(names)"
else
    echo "SKIP: another user's list needs root and nobody:nogroup"
fi

# README, "What Quorvel guarantees", "the process is killed during a run": a
# temporary file that a killed run left (where there are no unnamed files) goes
# with the next run into the folder; a user's file of the same name stays.
printf 'the old list\n' >list.txt
printf 'my notes\n' >'~qv12345678.tmp'
printf 'URL: http://h/1\r\n' >'~qv0badf00d.tmp'
chmod 0200 '~qv0badf00d.tmp' # as a run leaves it, but no run holds it
sleep 0.05                   # older than the next run
fault "a killed run's temporary file" 0 ""
[ "$(names)" = "list.txt ~qv12345678.tmp" ] || fail "a killed run's temporary file: files: $(names)"
[ "$(cat '~qv12345678.tmp')" = "my notes" ] || fail "a killed run's temporary file: the notes changed"
cmp -s list.txt ../list.expected || fail "a killed run's temporary file: not the new list"
cd "$work" || exit 1

echo "$tests fault checks, $failures failed"
[ "$failures" = 0 ]
