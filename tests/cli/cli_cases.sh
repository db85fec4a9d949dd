#!/usr/bin/env bash
# quorvel-cli as people call it: a table of command lines, each with the exit
# status, the exact bytes on standard output and the exact text on standard
# error it must give. Runs the native program, and the Windows one under Wine
# (the same table: both builds give the same bytes).
#
# Usage: cli_cases.sh [RUNNER...] PROGRAM
#   e.g. cli_cases.sh build/host/src/cli/quorvel-cli
#        cli_cases.sh scripts/wine-run.sh build/win32/src/cli/quorvel-cli.exe
set -u
[ $# -ge 1 ] || { echo "usage: $0 [RUNNER...] PROGRAM" >&2; exit 2; }
# The cases run in a folder of their own: the runner and program by full path.
program=()
for part in "$@"; do
    if [ -e "$part" ]; then part=$(cd "$(dirname "$part")" && pwd)/$(basename "$part"); fi
    program+=("$part")
done

work=$(mktemp -d /tmp/quorvel-cli-cases.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

cases=0
failures=0
try="Try 'quorvel-cli --help'."
under_wine=0
case "${program[0]}" in *wine*) under_wine=1 ;; esac

# check NAME STATUS STDOUT STDERR -- ARGS...: runs the program with ARGS and
# compares all three exactly.
check() {
    local name=$1 status=$2 out=$3 err=$4
    shift 5
    cases=$((cases + 1))
    "${program[@]}" "$@" >"$work/out" 2>"$work/err" </dev/null
    local got=$?
    # Under Wine, Wine's own processes (a prefix still settling) may report on
    # the same standard error; quorvel-cli's lines never start with "wine: ".
    [ "$under_wine" = 1 ] && sed -i '/^wine: /d' "$work/err"
    printf '%s' "$out" >"$work/want-out"
    local bad=""
    [ "$got" = "$status" ] || bad="status $got, expected $status"
    cmp -s "$work/out" "$work/want-out" || bad="$bad; standard output differs"
    if [ "${err%\*}" != "$err" ]; then
        # Ends with the system's own text, which differs between systems: one
        # line that starts as given.
        local prefix=${err%\*}
        [ "$(wc -l <"$work/err")" = 1 ] && [ "$(head -c ${#prefix} "$work/err")" = "$prefix" ] ||
            bad="$bad; standard error differs"
    else
        printf '%s' "$err" >"$work/want-err"
        cmp -s "$work/err" "$work/want-err" || bad="$bad; standard error differs"
    fi
    if [ -n "$bad" ]; then
        failures=$((failures + 1))
        echo "FAIL: $name: ${bad#; }"
        echo "  args: $*"
        echo "  stdout:"; od -c "$work/out" | head -8 | sed 's/^/    /'
        echo "  expected:"; od -c "$work/want-out" | head -8 | sed 's/^/    /'
        echo "  stderr: $(cat "$work/err")"
        echo "  expected: $err"
    fi
}

# check_file NAME STATUS FILE-BYTES -- ARGS...: as check with -o list.out, for
# the bytes that land in the file (and nothing on either stream).
check_file() {
    local name=$1 status=$2 bytes=$3
    shift 4
    rm -f list.out
    check "$name (-o)" "$status" "" "" -- -o list.out "$@"
    cases=$((cases + 1))
    printf '%s' "$bytes" >"$work/want-file"
    if ! cmp -s list.out "$work/want-file"; then
        failures=$((failures + 1))
        echo "FAIL: $name (-o): the file's bytes differ"
        od -c list.out 2>&1 | head -20 | sed 's/^/    /'
    fi
}

# ---- each format's bytes for a small job, to standard output and to a file ----
grx=$'URL: http://x.org/p08/a?q=1&r=2\r\nFile: C:\\dl\\08_a.jpg\r\n'
grx+=$'URL: http://x.org/p08/b?q=1&r=2\r\nFile: C:\\dl\\08_b.jpg\r\n'
grx+=$'URL: http://x.org/p10/a?q=1&r=2\r\nFile: C:\\dl\\10_a.jpg\r\n'
grx+=$'URL: http://x.org/p10/b?q=1&r=2\r\nFile: C:\\dl\\10_b.jpg\r\n'
grx_args=(-A 08:10:2 -B a:b 'http://x.org/p&A/&b?q=1&&r=2' 'C:\dl\&A_&B.jpg')
check "grx" 0 "$grx" "" -- "${grx_args[@]}"
check_file "grx" 0 "$grx" -- "${grx_args[@]}"

aria2=$'http://x.org/1/A.png\n dir=/srv/dl/1\n out=p A.png\n'
aria2+=$'http://x.org/1/B.png\n dir=/srv/dl/1\n out=p B.png\n'
aria2+=$'http://x.org/2/A.png\n dir=/srv/dl/2\n out=p A.png\n'
aria2+=$'http://x.org/2/B.png\n dir=/srv/dl/2\n out=p B.png\n'
aria2_args=(-f aria2 -A 1:2 -C A:B 'http://x.org/&A/&C.png' '/srv/dl/&A/p &C.png')
check "aria2" 0 "$aria2" "" -- "${aria2_args[@]}"
check_file "aria2" 0 "$aria2" -- "${aria2_args[@]}"

curl=$'globoff\nfail\ncreate-dirs\n'
curl+=$'url = "http://x.org/[9]/\\"q\\"?a=9"\noutput = "C:\\\\dl\\\\\\"9\\".jpg"\n'
curl+=$'url = "http://x.org/[10]/\\"q\\"?a=10"\noutput = "C:\\\\dl\\\\\\"10\\".jpg"\n'
curl_args=(-f curl -A 9:10 'http://x.org/[&A]/"q"?a=&A' 'C:\dl\"&A".jpg')
check "curl" 0 "$curl" "" -- "${curl_args[@]}"
check_file "curl" 0 "$curl" -- "${curl_args[@]}"

urls=$'http://x.org/?page=1\nhttp://x.org/?page=4\nhttp://x.org/?page=7\nhttp://x.org/?page=10\n'
urls_args=(-f urls -B 1:10:3 'http://x.org/?page=&B')
check "urls" 0 "$urls" "" -- "${urls_args[@]}"
check_file "urls" 0 "$urls" -- "${urls_args[@]}"
check "-o - is standard output" 0 $'u\n' "" -- -f urls -o - u

# ---- large lists, well past the run's 256 KiB buffer, equal to awk's ----
# check_large NAME AWK-PROGRAM -- ARGS...: the list of ARGS to standard output
# and to a file, compared with what the awk program prints.
check_large() {
    local name=$1 script=$2
    shift 3
    awk "$script" </dev/null >"$work/want-large"
    cases=$((cases + 1))
    "${program[@]}" "$@" >"$work/large" 2>"$work/err" </dev/null
    if [ $? != 0 ] || [ -s "$work/err" ] || ! cmp -s "$work/large" "$work/want-large"; then
        failures=$((failures + 1))
        echo "FAIL: large $name: $(cmp "$work/large" "$work/want-large" 2>&1) $(cat "$work/err")"
    fi
    cases=$((cases + 1))
    rm -f large.out
    "${program[@]}" -o large.out "$@" >"$work/large" 2>"$work/err" </dev/null
    if [ $? != 0 ] || [ -s "$work/err" ] || [ -s "$work/large" ] || ! cmp -s large.out "$work/want-large"; then
        failures=$((failures + 1))
        echo "FAIL: large $name (-o): $(cmp large.out "$work/want-large" 2>&1) $(cat "$work/err")"
    fi
}
check_large grx 'BEGIN { for (a = 0; a < 300; a++) for (b = 0; b < 300; b += 7)
    printf "URL: http://x.org/%03d/%d.jpg\r\nFile: C:\\dl\\%03d\\%d.jpg\r\n", a, b, a, b }' \
    -- -A 000:299 -B 0:299:7 'http://x.org/&A/&B.jpg' 'C:\dl\&A\&B.jpg'
check_large aria2 'BEGIN { for (a = 0; a < 26; a++) for (b = 1; b <= 5000; b++)
    printf "http://x.org/%c/%04d\n out=dl/%c/%04d.png\n", 97 + a, b, 97 + a, b }' \
    -- -f aria2 -A a:z -B 0001:5000 'http://x.org/&A/&B' 'dl/&A/&B.png'
check_large curl 'BEGIN { printf "globoff\nfail\ncreate-dirs\n"; for (a = 1; a <= 100000; a++)
    printf "url = \"http://x.org/?p=%06d\"\noutput = \"C:\\\\d\\\\%06d\"\n", a, a }' \
    -- -f curl -A 000001:100000 'http://x.org/?p=&A' 'C:\d\&A'
check_large urls 'BEGIN { for (a = 0; a <= 999999; a += 3) printf "http://x.org/%d.jpg\n", a }' \
    -- -f urls -A 0:999999:3 'http://x.org/&A.jpg'

# ---- formats: separators, escapes, headers ----
check "curl without destination: remote names" 0 \
    $'globoff\nfail\nremote-name-all\nurl = "http://x.org/a.jpg"\nurl = "http://x.org/b.jpg"\n' "" \
    -- -f curl -A a:b 'http://x.org/&A.jpg'
check "curl keeps a backslash path whole" 0 \
    $'globoff\nfail\ncreate-dirs\nurl = "u"\noutput = "C:\\\\dl\\\\x\\\\y.jpg"\n' "" \
    -- -f curl u 'C:\dl\x\y.jpg'
check "curl percent-encodes a blank and control characters" 0 \
    $'globoff\nfail\nremote-name-all\nurl = "http://x.org/a%20b%7Fc%01\xc3\xa9"\n' "" \
    -- -f curl $'http://x.org/a b\x7fc\x01\xc3\xa9'
check "aria2 relative: out= alone, folders included" 0 $'u\n out=dl/a b/y.jpg\n' "" \
    -- -f aria2 u 'dl/a b/y.jpg'
check "aria2 root keeps its slash" 0 $'u\n dir=/\n out=y.jpg\n' "" -- -f aria2 u '/y.jpg'
check "aria2 absolute: dir= and out=" 0 $'u\n dir=/srv/a b\n out=y.jpg\n' "" \
    -- -f aria2 u '/srv/a b/y.jpg'
if [ "$under_wine" = 1 ]; then # a drive, and '\' separating folders
    check "aria2 Windows folder" 0 $'u\n dir=C:\\dl\\x\n out=y.jpg\n' "" -- -f aria2 u 'C:\dl\x\y.jpg'
    check "aria2 drive root keeps its backslash" 0 $'u\n dir=C:\\\n out=y.jpg\n' "" -- -f aria2 u 'C:\y.jpg'
    check "aria2 relative with backslashes" 0 $'u\n out=a\\b/c\n' "" -- -f aria2 u 'a\b/c'
else # '\' is a character of a name
    check "aria2 backslash in a name" 0 $'u\n dir=/d\n out=a\\b1.jpg\n' "" -- -f aria2 u '/d/a\b1.jpg'
    check "aria2 a drive is a name" 0 $'u\n out=C:\\dl\\y.jpg\n' "" -- -f aria2 u 'C:\dl\y.jpg'
fi
check "aria2 no folder" 0 $'u\n out=y.jpg\n' "" -- -f aria2 u 'y.jpg'
check "aria2 no destination" 0 $'u1\nu2\n' "" -- -f aria2 -A 1:2 'u&A'
check "grx with an empty destination" 2 "" "quorvel-cli: a grx list needs a destination template. $try
" -- u ''

# ---- padding, plain values, steps, letters ----
check "same length: padded" 0 $'x007\nx008\nx009\nx010\n' "" -- -f urls -A 007:010 'x&A'
check "different lengths: plain" 0 $'x8\nx9\nx10\nx11\n' "" -- -f urls -A 8:11 'x&A'
check "a lone zero start: plain" 0 $'x0\nx5\nx10\n' "" -- -f urls -A 0:10:5 'x&A'
check "step stops at or below end" 0 $'x000\nx040\nx080\n' "" -- -f urls -A 000:100:40 'x&A'
check "letters with a step" 0 $'a\nc\ne\n' "" -- -f urls -A a:f:2 '&A'
check "upper-case letters" 0 $'Y\nZ\n' "" -- -f urls -A Y:Z '&a'
check "A outermost, C innermost" 0 $'1a\n1b\n2a\n2b\n' "" -- -f urls -A 1:2 -C a:b '&A&C'
check "15 digits" 0 $'000004294967295\n' "" -- -f urls -A 000004294967295:000004294967295 '&A'
check "long lines have no 256 limit" 0 "$(printf 'u%.0s' {1..300})1"$'\n' "" \
    -- -f urls -A 1:1 "$(printf 'u%.0s' {1..300})&A"

# ---- count and preview ----
check "count: one entry" 0 $'1 entry, 7 bytes\n' "" -- -n -f urls 'abcdef'
check "count: urls bytes" 0 $'11 entries, 67 bytes\n' "" -- --count -f urls -A 0:10 'url&A/'
check "count: curl header counted" 0 $'2 entries, 75 bytes\n' "" -- -n -f curl -A 1:2 'u&A' 'd&A'
check "count: 2^96 entries, padded" 0 \
    $'79228162514264337593543950336 entries, 2456073037942194465399862460416 bytes\n' "" \
    -- -n -f urls -A 0000000000:4294967295 -B 0000000000:4294967295 -C 0000000000:4294967295 '&A&B&C'
# 31 bytes an entry above; here plain values: each of the 3 variables' 2^32
# values stands in 2^64 entries, and the digits of 0 ... 4294967295 add up to
# 41838561850; plus an 'x', two dots and a LF per entry.
check "count: 2^96 entries, plain" 0 \
    $'79228162514264337593543950336 entries, 2632268378634111453039526150144 bytes\n' "" \
    -- -n -f urls -A 0:4294967295 -B 0:4294967295 -C 0:4294967295 'x&A.&B.&C'
check "preview: first and last with ... between" 0 \
    $'http://x/001 -> d/001.jpg\nhttp://x/002 -> d/002.jpg\n...\nhttp://x/099 -> d/099.jpg\nhttp://x/100 -> d/100.jpg\n100 entries, 2800 bytes\n' "" \
    -- -p 2 -f aria2 -A 001:100 'http://x/&A' 'd/&A.jpg'
check "preview: everything when it fits, no ..." 0 $'u1\nu2\nu3\n3 entries, 9 bytes\n' "" \
    -- --preview 2 -f urls -A 1:3 'u&A'
check "preview: exactly 2N entries, no ..." 0 $'u1\nu2\nu3\nu4\n4 entries, 12 bytes\n' "" \
    -- -p 2 -f urls -A 1:4 'u&A'
check "preview: the last entries of 2^96" 0 \
    $'0.0.0\n0.0.1\n...\n4294967295.4294967295.4294967294\n4294967295.4294967295.4294967295\n79228162514264337593543950336 entries, 2553040216119847115445982199808 bytes\n' "" \
    -- -p 2 -f urls -A 0:4294967295 -B 0:4294967295 -C 0:4294967295 '&A.&B.&C'

# ---- errors: one line, the option named, status 1 or 2, nothing on stdout ----
# The variable, its option, what is wrong and what to write instead.
check "start above end" 1 "" \
    $'quorvel-cli: variable B (-B 20:10): start 20 is above end 10: write -B 10:20\n' -- -B 20:10 u d
check "digits differ" 1 "" \
    $'quorvel-cli: variable A (-A 01:100): start 01 has a leading zero but not the 3 digits of end 100: write -A 001:100 for padded values, or -A 1:100 for plain ones\n' -- -A 01:100 u d
check "not a number" 1 "" \
    $'quorvel-cli: variable C (-C 1x:9): "1x" is neither a number nor a single letter: write numbers (-C 1:10) or letters (-C a:z)\n' \
    -- -C 1x:9 u d
check "more than 15 digits" 1 "" \
    $'quorvel-cli: variable A (-A 1:0000000000000001): "0000000000000001" has 16 digits: a value has at most 15 (and is at most 4294967295)\n' \
    -- -A 1:0000000000000001 u d
check "above 32 bits" 1 "" \
    $'quorvel-cli: variable A (-A 0:4294967296): 4294967296 is above 4294967295, the largest value: write values up to 4294967295\n' \
    -- -A 0:4294967296 u d
check "letters of two cases" 1 "" \
    $'quorvel-cli: variable A (-A a:Z): start "a" and end "Z" must both be numbers, or letters of the same case: write -A 1:9, -A a:z or -A A:Z\n' \
    -- -A a:Z u d
check "a letter and a number" 1 "" \
    $'quorvel-cli: variable A (-A a:1): start "a" and end "1" must both be numbers, or letters of the same case: write -A 1:9, -A a:z or -A A:Z\n' \
    -- -A a:1 u d
check "step 0" 1 "" \
    $'quorvel-cli: variable A (-A 1:2:0): the step is 0 (a step is a whole number from 1): write -A 1:2:2, or -A 1:2 for a step of 1\n' \
    -- -A 1:2:0 u d
check "an empty step" 1 "" \
    $'quorvel-cli: variable A (-A 1:10:): the step after the second ":" is empty: write -A 1:10 for a step of 1\n' \
    -- -A 1:10: u d
check "no colon" 1 "" \
    $'quorvel-cli: variable A (-A 15): expected START:END or START:END:STEP: write -A 1:10, or -A 0:100:5 for every fifth value\n' \
    -- -A 15 u d
check "LF in a template" 1 "" $'quorvel-cli: the URL template holds a line break (CR or LF)\n' \
    -- $'u\nv' d
check "CR in a template" 1 "" \
    $'quorvel-cli: the destination template holds a line break (CR or LF)\n' -- u $'d\r'
check "aria2: URL starting with #" 1 "" \
    $'quorvel-cli: an expanded URL would start with "#", a blank or a control character, which aria2 reads as a comment or an option: remove it from the start of the URL template\n' \
    -- -f aria2 '#u' d
check "urls: URL starting with a blank" 1 "" \
    $'quorvel-cli: an expanded URL would start with "#", a blank or a control character, which wget trims or reads as no URL: remove it from the start of the URL template\n' \
    -- -f urls ' http://h/'
check "curl: URL starting with a TAB" 1 "" \
    $'quorvel-cli: an expanded URL would start with "#", a blank or a control character, which curl reads as no URL: remove it from the start of the URL template\n' \
    -- -f curl $'\thttp://h/'
check "aria2, urls: blanks and control characters in a URL percent-encoded" 0 \
    $'http://h/a%20b%09c%7F%20\n out=d\n' "" -- -f aria2 $'http://h/a b\tc\x7f ' d
check "urls: a blank at the end percent-encoded" 0 $'http://h/1%20\n' "" \
    -- -f urls -A 1:1 'http://h/&A '
check "curl: the file '-' is ./-, not standard output" 0 \
    $'globoff\nfail\ncreate-dirs\nurl = "u1"\noutput = "./-"\n' "" -- -f curl -A 1:1 'u&A' -
check "urls: a destination is refused whatever it holds" 2 "" \
    "quorvel-cli: a urls list holds URLs only: the destination template would be lost. $try
" -- -f urls u $'d\ne'
check "urls: a URL's line break comes first" 1 "" \
    $'quorvel-cli: the URL template holds a line break (CR or LF)\n' -- -f urls $'u\nv' $'d\ne'
check "grx: a URL's line break before the missing destination" 1 "" \
    $'quorvel-cli: the URL template holds a line break (CR or LF)\n' -- $'u\rv'
check "aria2: TAB" 1 "" \
    $'quorvel-cli: an expanded destination would hold a TAB, which aria2 misreads\n' \
    -- -f aria2 u $'d\te'
check "aria2: no file name" 1 "" \
    $'quorvel-cli: an expanded destination would name a folder, not a file\n' \
    -- -f aria2 u 'd/'
# ---- findings: what the user likely did not mean; status 1, nothing written ----
off_b='"&B" in the URL template names B, which is off: switch B on, or write "&&B" for the text "&B"'
check "&s in a query" 1 "" \
    $'quorvel-cli: "&s" in the URL template is not a variable: write "&&" for a literal "&"\n' \
    -- -f urls -A 1:3 'http://h/img?id=&A&size=big'
check "an & at the end, and &é whole" 1 "" \
    $'quorvel-cli: the "&" at the end of the URL template is not a variable: write "&&" for a literal "&"\nquorvel-cli: "&\xc3\xa9" in the destination template is not a variable: write "&&" for a literal "&"\n' \
    -- -f aria2 -A 1:3 'http://h/&A&' $'d/&\xc3\xa9&A'
check "a variable used but off" 1 "" "quorvel-cli: $off_b
" -- -f urls -A 1:2 'http://h/&A/&B.jpg'
check "a variable on but unused" 1 "" \
    $'quorvel-cli: B is on with 2 values but in neither template: every entry would be written 2 times; put "&B" in a template, or switch B off\nquorvel-cli: entries share the URL "http://h/1.jpg" (A=1, B=1 and A=1, B=2): B is missing from the URL template: put "&B" in it\n' \
    -- -f urls -A 1:2 -B 1:2 'http://h/&A.jpg'
check "entries share a destination: a variable missing" 1 "" \
    $'quorvel-cli: entries share the destination "d/00.bin" (A=a, B=00 and A=b, B=00): A is missing from the destination template: put "&A" in it\n' \
    -- -f curl -A a:b -B 00:03:3 'http://h/v/&A/&B-1.bin' 'd/&B.bin'
check "entries share a destination: values run together" 1 "" \
    $'quorvel-cli: entries share the destination "d/111.jpg" (A=1, B=11 and A=11, B=1): values of changing width run together: put a character between the variables, or pad them (01:12 for 1:12)\n' \
    -- -f aria2 -A 1:12 -B 1:12 'http://h/&A/&B' 'd/&A&B.jpg'
check "&& and a single value are fine" 0 $'a&b11\n' "" -- -f urls -B 1:1 'a&&b&B1'
rm -f list.out
check "a finding writes nothing" 1 "" \
    $'quorvel-cli: "&x" in the URL template is not a variable: write "&&" for a literal "&"\n' \
    -- -o list.out -f urls -A 1:3 'u&A&x'
cases=$((cases + 1))
[ -e list.out ] && { failures=$((failures + 1)); echo "FAIL: a finding wrote list.out"; }

# ---- refusals: lists a client would misread ----
check "an empty URL" 1 "" \
    $'quorvel-cli: every entry\'s URL would be empty: the URL template is empty or holds only variables that are off\n' \
    -- -A 1:3 '' 'x&A'
check "a URL of variables that are off" 1 "" \
    $'quorvel-cli: every entry\'s URL would be empty: the URL template is empty or holds only variables that are off\n' \
    -- -f urls '&B'
check "aria2: a blank at the start of a name" 1 "" \
    $'quorvel-cli: aria2 trims blanks at the ends of folder and file names: " lead1.jpg" in the destination would lose them\n' \
    -- -f aria2 -A 1:2 'u&A' 'dl/ lead&A.jpg'
check "aria2: an absolute folder with a blank" 1 "" \
    $'quorvel-cli: aria2 trims blanks at the ends of folder and file names: " " in the destination would lose them\n' \
    -- -f aria2 -A 1:2 'u&A' ' /tmp/x/got&A'
check "grx: a character the code page lacks" 1 "" \
    $'quorvel-cli: the GRX list cannot hold "\xd0\x97" (U+0417) (code page 1252): choose another list type, or change the destination\n' \
    -- -A 1:2 'u&A' $'d/\xd0\x97&A'
check "grx: the ANSI code page" 0 $'URL: u1\r\nFile: d/\xe9\x80\r\n' "" -- -A 1:1 'u&A' $'d/\xc3\xa9\xe2\x82\xac'
check "aria2, curl, urls: UTF-8" 0 $'u1\n out=d/\xd0\x97\xe4\xb8\xad1\n' "" \
    -- -f aria2 -A 1:1 'u&A' $'d/\xd0\x97\xe4\xb8\xad&A'

check "missing folder" 1 "" "quorvel-cli: -o no-such-folder/list.txt: *" -- -o no-such-folder/list.txt u d
check "unknown option" 2 "" "quorvel-cli: unknown option '--bogus'. $try
" -- --bogus u d
check "unknown option alone" 2 "" "quorvel-cli: unknown option '--bogus'. $try
" -- --bogus
check "unknown short option alone" 2 "" "quorvel-cli: unknown option '-x'. $try
" -- -x
check "missing template" 2 "" "quorvel-cli: missing URL-TEMPLATE. $try
" -- -A 1:2
check "three templates" 2 "" "quorvel-cli: unexpected argument 'e' after the two templates. $try
" -- u d e
check "unknown format" 2 "" "quorvel-cli: -f wget: unknown format (grx, aria2, curl or urls). $try
" -- -f wget u
check "urls takes no destination" 2 "" \
    "quorvel-cli: a urls list holds URLs only: the destination template would be lost. $try
" -- -f urls u d
check "grx needs a destination" 2 "" "quorvel-cli: a grx list needs a destination template. $try
" -- u
check "option without its value" 2 "" "quorvel-cli: option '-A' needs a value. $try
" -- u d -A
check "option given twice" 2 "" "quorvel-cli: option -A given more than once. $try
" -- -A 1:2 -A 1:3 u d
check "preview 0" 2 "" "quorvel-cli: -p 0: not a whole number from 1. $try
" -- -p 0 -f urls u

# ---- parts: --part K/N, the K-th of N consecutive slices ----
check "--part: the middle slice" 0 $'u4\nu5\nu6\n' "" -- --part 2/3 -f urls -A 1:10 'u&A'
check "--part: the last slice takes the rest" 0 $'u7\nu8\nu9\nu10\n' "" -- --part 3/3 -f urls -A 1:10 'u&A'
check "--part: each curl part has its header" 0 \
    $'globoff\nfail\ncreate-dirs\nurl = "u2"\noutput = "d2"\n' "" -- --part 2/2 -f curl -A 1:2 'u&A' 'd&A'
check "--part: an empty part" 0 "" "" -- --part 1/5 -f urls -A 1:2 'u&A'
check "--part with -n" 0 $'4 entries, 13 bytes\n' "" -- --part 3/3 -n -f urls -A 1:10 'u&A'
check "--part with -p" 0 $'u7\n...\nu10\n4 entries, 13 bytes\n' "" -- --part 3/3 -p 1 -f urls -A 1:10 'u&A'
# The last 2^64 entries: A at its last value; each of B's and C's 2^32 values
# stands in 2^32 entries, and the digits of 0 ... 4294967295 add up to 41838561850.
check "--part: the last part of 2^96 entries at once" 0 \
    $'4294967295.0.0\n...\n4294967295.4294967295.4294967295\n18446744073709551616 entries, 599198182673070686208 bytes\n' "" \
    -- --part 4294967296/4294967296 -p 1 -f urls \
    -A 0:4294967295 -B 0:4294967295 -C 0:4294967295 '&A.&B.&C'
check "--part 0/3" 2 "" "quorvel-cli: --part 0/3: expected K/N, whole numbers with 1 <= K <= N. $try
" -- --part 0/3 -f urls u
check "--part 4/3" 2 "" "quorvel-cli: --part 4/3: expected K/N, whole numbers with 1 <= K <= N. $try
" -- --part 4/3 -f urls u
check "--part x/2" 2 "" "quorvel-cli: --part x/2: expected K/N, whole numbers with 1 <= K <= N. $try
" -- --part x/2 -f urls u
check "--format and --output" 0 "" "" -- --format urls --output list.out u
# Joined parts are the whole list, in every format (the header once).
cases=$((cases + 1))
for f in grx aria2 curl urls; do
    dest='d/&A-&B'; [ "$f" = urls ] && dest=''
    "${program[@]}" -f "$f" -A 1:13 -B a:c 'u&A&B' ${dest:+"$dest"} >"$work/whole" 2>/dev/null
    : >"$work/joined"
    for k in 1 2 3 4 5 6 7; do
        "${program[@]}" --part $k/7 -f "$f" -A 1:13 -B a:c 'u&A&B' ${dest:+"$dest"} >"$work/part" 2>/dev/null
        if [ "$f" = curl ] && [ $k -gt 1 ]; then tail -n +4 "$work/part" >>"$work/joined"; else cat "$work/part" >>"$work/joined"; fi
    done
    cmp -s "$work/whole" "$work/joined" || { failures=$((failures + 1)); echo "FAIL: --part: joined $f parts differ from the whole list"; }
done

# ---- help and version ----
check "version" 0 $'quorvel-cli 0.10\n' "" -- -V
check "version, long" 0 $'quorvel-cli 0.10\n' "" -- --version
cases=$((cases + 1))
"${program[@]}" --help >"$work/help" 2>"$work/err"
if [ $? != 0 ] || [ -s "$work/err" ] || ! head -1 "$work/help" | grep -q '^Usage: quorvel-cli \[OPTIONS\] URL-TEMPLATE \[DESTINATION-TEMPLATE\]' ||
    ! grep -q '^Examples:' "$work/help" || ! grep -q '^Exit status:' "$work/help"; then
    failures=$((failures + 1))
    echo "FAIL: --help: usage, examples and exit statuses expected"
fi

# ---- a reader that goes away: quiet, status 0, however large the list, ----
# ---- whatever name the pipe was reached by ----
outputs=(-)
[ "$under_wine" = 1 ] || outputs+=(/dev/stdout /dev/fd/1)
for output in "${outputs[@]}"; do
    cases=$((cases + 1))
    "${program[@]}" -o "$output" -f urls -A 0:4294967295 -B 0:4294967295 -C 0:4294967295 \
        'x&A.&B.&C' 2>"$work/err" | head -c 20 >"$work/out"
    status=${PIPESTATUS[0]}
    if [ "$status" != 0 ] || [ -s "$work/err" ] || [ "$(cat "$work/out")" != $'x0.0.0\nx0.0.1\nx0.0.2' ]; then
        failures=$((failures + 1))
        echo "FAIL: -o $output | head: status $status, stderr: $(cat "$work/err")"
    fi
done

# ---- a list written to the terminal under another name draws no progress ----
# ---- line into it; the same run into a slow pipe draws one ----
if [ "$under_wine" = 0 ] && command -v script >/dev/null; then
    printf -v command '%q ' "${program[@]}"
    terminal() { # the terminal's whole text, of a run lasting over a second
        rm -f "$work/tty"
        timeout 120 script -qec "$command -f urls -A 0:2999999 'http://h/&A' $*" "$work/tty" \
            >/dev/null 2>&1 </dev/null
    }
    cases=$((cases + 1))
    terminal "-o /dev/stdout | (sleep 1.5; cat >/dev/null)"
    grep -aq " entries " "$work/tty" || {
        failures=$((failures + 1))
        echo "FAIL: no progress line beside a slow pipe: $(head -c 300 "$work/tty")"
    }
    for output in /dev/stdout /dev/tty; do
        cases=$((cases + 1))
        terminal "-o $output"
        if grep -aq " entries " "$work/tty" || ! grep -aq "^http://h/2999999" "$work/tty"; then
            failures=$((failures + 1))
            echo "FAIL: -o $output on a terminal: progress mixed in, or the list cut"
        fi
    done
fi

echo "$cases cases, $failures failed"
[ "$failures" = 0 ]
