#!/usr/bin/env bash
# quorvel-cli.exe with characters beyond any ANSI code page: Cyrillic, CJK,
# accented letters and one outside the Basic Multilingual Plane, in the
# templates and in the -o name. The arguments must arrive as typed (the
# program reads its UTF-16 command line), the lists and messages must be
# their UTF-8 bytes when redirected, and a console must show every character.
#
# Usage: cli_unicode.sh RUNNER... PROGRAM
#   e.g. cli_unicode.sh scripts/wine-run.sh build/win32/src/cli/quorvel-cli.exe
# With QUORVEL_NATIVE_CLI naming the Linux build's program, every format but
# grx (which is written in the ANSI code page) must also give its bytes.
set -u
[ $# -ge 1 ] || { echo "usage: $0 RUNNER... PROGRAM" >&2; exit 2; }
program=()
for part in "$@"; do
    if [ -e "$part" ]; then part=$(cd "$(dirname "$part")" && pwd)/$(basename "$part"); fi
    program+=("$part")
done
native=${QUORVEL_NATIVE_CLI:-}

work=$(mktemp -d /tmp/quorvel-cli-unicode.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cases=0
failures=0

fail() {
    failures=$((failures + 1))
    echo "FAIL: $*"
}

# Runs the program in folder run/ (made empty first) with the given arguments;
# standard output and error land in $work/out and $work/err, without the lines
# Wine's own processes may write there.
run() {
    rm -rf "$work/run" && mkdir "$work/run"
    (cd "$work/run" && "${program[@]}" "$@" >"$work/out" 2>"$work/err" </dev/null)
    local status=$?
    sed -i '/^wine: /d' "$work/err"
    return $status
}

cyrillic='Москва'
cjk='画像'
accented='café crème'
astral='😀'

# ---- the list's bytes, computed here ----
# expect NAME BYTES -- ARGS...: the list on standard output, then with -o.
expect() {
    local name=$1 bytes=$2
    shift 3
    cases=$((cases + 1))
    printf '%s' "$bytes" >"$work/want"
    run "$@"
    local status=$?
    if [ $status != 0 ] || [ -s "$work/err" ] || ! cmp -s "$work/out" "$work/want"; then
        fail "$name: status $status, $(cmp "$work/out" "$work/want" 2>&1) $(cat "$work/err")"
        od -c "$work/out" | head -6
    fi
}
expect "Cyrillic URL" $'https://ru.wikipedia.org/wiki/Москва_1\nhttps://ru.wikipedia.org/wiki/Москва_2\n' \
    -- -f urls -A 1:2 "https://ru.wikipedia.org/wiki/${cyrillic}_&A"
expect "CJK URL" $'http://h/画像/a.jpg\nhttp://h/画像/b.jpg\n' -- -f urls -A a:b "http://h/$cjk/&A.jpg"
expect "accented URL, blanks inside (percent-encoded)" $'http://h/café%20crème/07\nhttp://h/café%20crème/08\n' \
    -- -f urls -A 07:08 "http://h/$accented/&A"
expect "a character beyond 16 bits" $'http://h/😀1\n' -- -f urls -A 1:1 "http://h/$astral&A"
expect "quotes and backslashes on the command line" $'http://h/"q"%20a\\b\\\\c"/1\n' \
    -- -f urls -A 1:1 'http://h/"q" a\b\\c"/&A'

# ---- any -o name: the file has that name and the list, and is alone ----
for name in "список.txt" "画像リスト.txt" "café crème.txt" "emoji$astral.txt"; do
    cases=$((cases + 1))
    run -f urls -A 1:2 -o "$name" "http://h/$cyrillic/&A"
    status=$?
    got=$(cd "$work/run" && ls -A)
    if [ $status != 0 ] || [ -s "$work/out" ] || [ -s "$work/err" ] || [ "$got" != "$name" ] ||
        [ "$(cat "$work/run/$name")" != $'http://h/Москва/1\nhttp://h/Москва/2' ]; then
        fail "-o '$name': status $status, files '$got', $(cat "$work/err")"
    fi
done

# ---- a message naming a path: UTF-8 bytes when redirected ----
cases=$((cases + 1))
run -f urls -o "нет/$cjk.txt" u
status=$?
if [ $status != 1 ] || [ -s "$work/out" ] || ! grep -q "нет/$cjk.txt" "$work/err"; then
    fail "message with the -o name: status $status, '$(cat "$work/err")'"
fi

# ---- the same bytes as the Linux build, every format but grx ----
if [ -n "$native" ] && [ -x "$native" ]; then
    jobs=(
        "-f aria2 -A 1:2 -B a:b|http://h/$cyrillic/&A/&B.jpg|dl/$cjk &A/$accented &B.jpg"
        "-f curl -A 08:10 -C x:y|http://h/$cjk?q=$cyrillic&&p=&A&C|$accented/&A-&C $astral.bin"
        "-f urls -A 1:3|http://h/$accented/$astral/&A|"
        "-f aria2 -A 1:2|http://h/&A|"
    )
    for job in "${jobs[@]}"; do
        IFS='|' read -r options url destination <<<"$job"
        args=($options "$url")
        [ -n "$destination" ] && args+=("$destination")
        for output in stdout file; do
            cases=$((cases + 1))
            extra=()
            [ $output = file ] && extra=(-o "$cjk.list")
            (mkdir -p "$work/native" && cd "$work/native" && rm -f ./* &&
                "$native" "${extra[@]}" "${args[@]}" >"$work/native-out" 2>"$work/native-err")
            native_status=$?
            run "${extra[@]}" "${args[@]}"
            status=$?
            if [ $output = file ]; then
                cp "$work/run/$cjk.list" "$work/out" 2>/dev/null || : >"$work/out"
                cp "$work/native/$cjk.list" "$work/native-out" 2>/dev/null || : >"$work/native-out"
            fi
            if [ $status != $native_status ] || ! cmp -s "$work/out" "$work/native-out" ||
                ! cmp -s "$work/err" "$work/native-err"; then
                fail "as the Linux build ($output): $job: status $status (native $native_status)," \
                    "$(cmp "$work/out" "$work/native-out" 2>&1) $(cat "$work/err")"
            fi
        done
    done
else
    echo "note: QUORVEL_NATIVE_CLI names no program: no comparison with the Linux build"
fi

# ---- a console: preview, count, message and a list of ~400 KB ----
# A terminal makes Wine give the program a console; bytes written to it would
# be read in the console's code page (437), so only WriteConsoleW shows them.
if command -v script >/dev/null; then
    printf -v command '%q ' "${program[@]}"
    console() {
        rm -f "$work/tty"
        timeout 120 script -qec "$command $*" "$work/tty" >/dev/null 2>&1 </dev/null
        # The terminal's line ends and Wine's cursor switches are not the text.
        sed -e 's/\r//g' -e 's/\x1b\[?25[lh]//g' "$work/tty" | grep -v '^Script \|^wine: ' >"$work/shown"
    }
    cases=$((cases + 1))
    console -f urls -p 1 -A 1:3 "'http://h/${cyrillic}_&A'"
    if [ "$(head -3 "$work/shown")" != $'http://h/Москва_1\n...\nhttp://h/Москва_3' ]; then
        fail "console preview: '$(head -3 "$work/shown")'"
    fi
    cases=$((cases + 1))
    console -f urls -o "'нет/$cjk.txt'" u
    grep -q "нет/$cjk.txt" "$work/shown" || fail "console message: '$(cat "$work/shown")'"
    # The default format, grx, in the ANSI code page from the core.
    cases=$((cases + 1))
    console -A 1:1 "'http://h/café&A'" "'C:\\dl\\café&A'"
    grep -qF 'File: C:\dl\café1' "$work/shown" || fail "console grx: '$(cat "$work/shown")'"
    # Past the run's 256 KiB buffer, whose end falls inside a character.
    cases=$((cases + 1))
    console -f urls -A 0000:9999 "'http://h/$cjk$cjk$cjk${cjk}_&A'"
    awk 'BEGIN { for (a = 0; a <= 9999; a++) printf "http://h/画像画像画像画像_%04d\n", a }' \
        >"$work/want"
    grep -v '^$' "$work/shown" >"$work/list"
    cmp -s "$work/list" "$work/want" || fail "console list: $(cmp "$work/list" "$work/want" 2>&1)"
else
    echo "note: no 'script' program: the console is not tried"
fi

echo "$cases cases, $failures failed"
[ $failures = 0 ]
