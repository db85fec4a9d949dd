#!/usr/bin/env bash
# Each list format fed to its real client: a local HTTP server (python3 -m
# http.server on 127.0.0.1, a free port) serves a folder of small numbered files;
# quorvel-cli writes the lists, aria2c -i, curl -K and wget -i fetch them, and
# the files they store, with their paths, must equal the served ones.
#
# Usage: cli_clients.sh PROGRAM
set -u
[ $# = 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

for tool in python3 aria2c curl wget; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done

work=$(mktemp -d /tmp/quorvel-cli-clients.XXXXXX)
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

# Only the local server: no proxy from the environment may step in.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

# The served files: set/a/p1.txt ... set/c/p12.txt, each with its own bytes, and
# three whose names hold brackets (curl's globbing would read them as ranges).
for letter in a b c; do
    mkdir -p "served/set/$letter"
    for n in $(seq 1 12); do
        printf 'file %s %s\n%s\n' "$letter" "$n" "$(head -c 40 /dev/urandom | od -An -tx1 | tr -d ' \n')" \
            >"served/set/$letter/p$n.txt"
    done
done
mkdir -p served/br
for n in 1 2 3; do echo "bracket $n" >"served/br/x[$n].txt"; done

# The server picks a free port itself (port 0) and says which one.
python3 -u -m http.server --bind 127.0.0.1 --directory served 0 >server.log 2>&1 &
server=$!
port=""
for _ in $(seq 1 100); do # at most 10 s
    port=$(sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9][0-9]*\).*/\1/p' server.log | head -1)
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "FAIL: the HTTP server did not start:"
    cat server.log
    exit 1
fi
base="http://127.0.0.1:$port"

tests=0
failures=0
# same NAME SERVED STORED: the stored tree equals the served one, file for file.
same() {
    tests=$((tests + 1))
    if diff -r "$2" "$3" >"$work/diff.log" 2>&1; then
        echo "ok: $1 ($(find "$3" -type f | wc -l) files)"
    else
        failures=$((failures + 1))
        echo "FAIL: $1"
        head -20 "$work/diff.log"
    fi
}
# run NAME COMMAND...: a step that must succeed, bounded in time.
run() {
    local name=$1
    shift
    if ! timeout 60 "$@" >"$work/step.log" 2>&1; then
        echo "FAIL: $name: $*"
        head -20 "$work/step.log"
        return 1
    fi
}

# aria2: dir= and out= lines, a folder with a blank in its name.
if run "quorvel-cli -f aria2" "$cli" -q -f aria2 -A a:c -B 1:12 -o aria2.list \
        "$base/set/&A/p&B.txt" "$work/aria2 dl/set/&A/p&B.txt" &&
    run "aria2c -i" aria2c --no-conf -q -i aria2.list --max-tries=2 --connect-timeout=5 \
        --timeout=20 --auto-file-renaming=false --allow-overwrite=true -j 4; then
    same "aria2c -i" served/set "aria2 dl/set"
else
    tests=$((tests + 1)); failures=$((failures + 1))
fi

# curl: quotes and backslashes in the destination (escaped in the config file)
# and brackets in the URL (sent as they stand: globoff).
curl_dir="$work/curl/q\"uo\\te"
if run "quorvel-cli -f curl" "$cli" -q -f curl -A a:c -B 1:12 -o curl.list \
        "$base/set/&A/p&B.txt" "$curl_dir/set/&A/p&B.txt" &&
    run "quorvel-cli -f curl (brackets)" "$cli" -q -f curl -A 1:3 -o brackets.list \
        "$base/br/x[&A].txt" "$work/curl-br/x[&A].txt" &&
    run "curl -K" curl -sS --fail --connect-timeout 5 --max-time 30 -K curl.list &&
    run "curl -K (brackets)" curl -sS --fail --connect-timeout 5 --max-time 30 -K brackets.list; then
    same "curl -K" served/set "$curl_dir/set"
    same "curl -K, brackets in URLs" served/br curl-br
else
    tests=$((tests + 1)); failures=$((failures + 1))
fi

# curl without a destination: remote-name-all stores each under its own name.
mkdir -p curl-remote
if run "quorvel-cli -f curl (remote names)" "$cli" -q -f curl -B 1:12 -o remote.list \
        "$base/set/b/p&B.txt" &&
    (cd curl-remote && run "curl -K (remote names)" curl -sS --fail --connect-timeout 5 \
        --max-time 30 -K ../remote.list); then
    same "curl -K, remote names" served/set/b curl-remote
else
    tests=$((tests + 1)); failures=$((failures + 1))
fi

# wget: one URL a line; -x keeps the served paths below the host's folder.
# (Without keep-alive: wget may reuse a connection the server has closed.)
if run "quorvel-cli -f urls" "$cli" -q -f urls -A a:c -B 1:12 -o wget.list "$base/set/&A/p&B.txt" &&
    run "wget -i" wget -nv -x -nH -P wget --no-http-keep-alive --tries=2 --timeout=20 -i wget.list; then
    same "wget -i" served/set wget/set
else
    tests=$((tests + 1)); failures=$((failures + 1))
fi

echo "$tests client checks, $failures failed"
[ "$failures" = 0 ]
