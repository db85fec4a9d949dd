#!/usr/bin/env python3
"""Random jobs through quorvel-cli and the real download clients.

Each job (one to three variables: padded, plain, letters, steps; names with
blanks, quotes, punctuation, Cyrillic, CJK and accented letters; now and then a
job that must be refused) is written by quorvel-cli as an aria2, a curl and a
urls list, which aria2c -i (with -d), curl -K and wget -i fetch from a loopback
server that answers every path with the request target it received. The
requests each client made and the files it stored must be exactly the job's
entries, or quorvel-cli must have refused the job with a reason. The entries
come from a small expander of our own, never from quorvel-cli's output; a grx
list cannot be fed to a client, so grx is only checked to refuse what must be
refused.

Usage: cli_roundtrip.py PROGRAM [--seed N] [--jobs N] [--keep]
The seed and the number of jobs may also come from QUORVEL_ROUNDTRIP_SEED and
QUORVEL_ROUNDTRIP_JOBS; `make test` runs the fixed default.
"""
import argparse
import collections
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SEED = 265
DEFAULT_JOBS = 56
MAX_ENTRIES = 16
STEP_SECONDS = 60  # bound of every program the test starts

LETTERS = "ABC"

# ---- the job ---------------------------------------------------------------
#
# Template syntax, as a user reads it: &A &B &C in either case stand for the
# variables' values, && for one '&'; anything else after '&', or an '&' at the
# end, names no variable and the job must be refused.


def parse_template(text):
    """Pieces of a template: str for literal text, int for a variable; and the
    texts after '&' that name no variable."""
    pieces, bad, literal, i = [], [], "", 0
    while i < len(text):
        c = text[i]
        if c != "&":
            literal += c
            i += 1
            continue
        nxt = text[i + 1] if i + 1 < len(text) else ""
        if nxt == "&":
            literal += "&"
        elif nxt and nxt.upper() in LETTERS:
            if literal:
                pieces.append(literal)
                literal = ""
            pieces.append(LETTERS.index(nxt.upper()))
        else:
            bad.append("&" + nxt)
        i += 2
    if literal:
        pieces.append(literal)
    return pieces, bad


def range_values(text):
    """The values of a range text START:END[:STEP] as rendered strings."""
    parts = text.split(":")
    start, end = parts[0], parts[1]
    step = int(parts[2]) if len(parts) == 3 else 1
    if start.isalpha():
        return [chr(c) for c in range(ord(start), ord(end) + 1, step)]
    width = len(start) if len(start) == len(end) else 0
    return [str(v).zfill(width) for v in range(int(start), int(end) + 1, step)]


def expand(pieces, values):
    return "".join(p if isinstance(p, str) else values[p] for p in pieces)


def entries_of(job, with_destination):
    """Every (url, destination) of the job, A outermost; an unused or switched
    off variable renders as nothing."""
    ranges = [range_values(r) if r else [""] for r in job["ranges"]]
    url, _ = parse_template(job["url"])
    dest, _ = parse_template(job["dest"]) if with_destination else ([], [])
    out = []
    for a in ranges[0]:
        for b in ranges[1]:
            for c in ranges[2]:
                values = [a, b, c]
                out.append((expand(url, values), expand(dest, values) if with_destination else None))
    return out


def must_refuse(job, fmt):
    """Why quorvel-cli must refuse the job in this format: a list of
    (kind, detail) findings; empty when it must write it."""
    with_dest = fmt != "urls"
    templates = [job["url"]] + ([job["dest"]] if with_dest else [])
    reasons, used = [], set()
    for text in templates:
        pieces, bad = parse_template(text)
        for b in bad:
            reasons.append(("not a variable", b))
        used |= {p for p in pieces if isinstance(p, int)}
    for v in sorted(used):
        if not job["ranges"][v]:
            reasons.append(("variable off", LETTERS[v]))
    for v, r in enumerate(job["ranges"]):
        if r and v not in used and len(range_values(r)) > 1:
            reasons.append(("variable unused", LETTERS[v]))
    entries = entries_of(job, with_dest)
    if any(url == "" for url, _ in entries):
        reasons.append(("empty URL", ""))
    keys = [d for _, d in entries] if with_dest else [u for u, _ in entries]
    twice = [k for k, n in collections.Counter(keys).items() if n > 1]
    if fmt in ("aria2", "curl") and any(d.endswith("/") for _, d in entries):
        reasons.append(("destination is a folder", ""))
    if twice:
        reasons.append(("same destination" if with_dest else "same URL", twice[0]))
    # A URL that starts with a blank, a control character or '#' is no URL
    # for any client (aria2 reads an option or a comment, wget trims it, curl
    # refuses it); a blank at the end is written %20 and must be requested.
    if fmt != "grx" and any(u and (u[0] <= " " or u[0] in "#\x7f") for u, _ in entries):
        reasons.append(("URL starts with a blank", ""))
    # aria2 trims blanks at both ends of dir= and out= and drops empty names.
    if fmt == "aria2":
        for _, dest in entries:
            names = dest.split("/")[1 if dest.startswith("/") else 0:]
            bad = [n for n in names[:-1] if n == "" or n != n.strip()] + \
                [n for n in names[-1:] if n != n.strip()]
            if bad:
                reasons.append(("aria2 trims blanks", repr(bad[0])))
                break
    # A GRX list is written in Windows-1252 on Linux.
    if fmt == "grx":
        for text in (job["url"], job["dest"]):
            try:
                text.encode("cp1252")
            except UnicodeEncodeError as e:
                reasons.append(("not in the code page", text[e.start]))
                break
    return reasons


# ---- random jobs -----------------------------------------------------------

WORDS = ["img", "photo", "page", "v2", "file-name", "x_y", "a~b", "data.set"]
ODD = [
    "a b", "two  blanks", 'q"uo', "it's", "+", ";", ",", "!", "$", "'", "(1)", "[2]", "{x}",
    "a=b", "k@h", "m+n", "(", ")", "[", "]", "{", "}", "=", "@", "&&", "Москва", "Ёжик",
    "東京", "写真", "café", "naïve", "Ærø", "straße", "Ωmega", "🙂", "a\\b",
]
URL_ONLY = ["%20", "%C3%A9", "~", "\t", "\x01", "\x7f"]
DEST_ONLY = ["back\\slash", "no#1", "-", "%20", "50%"]


def random_range(rng):
    kind = rng.choice(["padded", "plain", "letters", "step", "single"])
    if kind == "padded":
        width = rng.choice([2, 3])
        start = rng.randint(0, 8)
        n = rng.randint(2, 4)
        return f"{start:0{width}d}:{start + n - 1:0{width}d}"
    if kind == "plain":
        start = rng.choice([1, 8, 9, 98])
        return f"{start}:{start + rng.randint(1, 4)}"
    if kind == "letters":
        case = rng.choice(["a", "A"])
        start = rng.randint(0, 20)
        return f"{chr(ord(case) + start)}:{chr(ord(case) + start + rng.randint(1, 3))}"
    if kind == "step":
        return rng.choice(["0:20:7", "000:100:45", "a:k:5", "Q:Z:4", "1:11:10", "5:125:60",
                           "4294967293:4294967295"])
    return rng.choice(["7:7", "x:x", "03:03"])


def random_name(rng, extra, slots):
    """One folder or file name: words, odd characters and variable slots."""
    parts = [rng.choice(WORDS)]
    for _ in range(rng.randint(0, 2)):
        parts.append(rng.choice(ODD + extra))
    parts += slots
    rng.shuffle(parts)
    return "".join(parts)


def slot(rng, v):
    return "&" + (LETTERS[v] if rng.random() < 0.7 else LETTERS[v].lower())


def random_template(rng, variables, extra, depth, ext):
    """Names joined by '/', each variable in one of them."""
    names = [[] for _ in range(depth)]
    for v in variables:
        names[rng.randrange(depth)].append(slot(rng, v))
    text = "/".join(random_name(rng, extra, s) for s in names)
    return text + ext


def random_job(rng, base, absolute_root):
    count = rng.choice([1, 1, 2, 2, 3])
    letters = sorted(rng.sample(range(3), count))
    ranges = [None, None, None]
    for v in letters:
        ranges[v] = random_range(rng)
    side_by_side = []
    if len(letters) > 1 and rng.random() < 0.1:  # 1 and 11 beside 11 and 1
        side_by_side = rng.sample(letters, 2)
        for v in side_by_side:
            ranges[v] = "1:11:10"
    while len(entries_of({"ranges": ranges, "url": "", "dest": ""}, False)) > MAX_ENTRIES:
        ranges[rng.choice([v for v in letters if v not in side_by_side])] = random_range(rng)
    gap = None
    if rng.random() < 0.15:  # a number the server has not got: a 404 in the series
        gap = rng.choice([v for v in letters if v not in side_by_side] or [None])
        if gap is not None:
            ranges[gap] = rng.choice(["5:9", "6:8", "0:20:7", "6:71:65"])
    in_url, in_dest = [v for v in letters], [v for v in letters if v not in side_by_side]
    if in_dest and rng.random() < 0.15:  # a variable left out of a template
        left_out = rng.choice(in_dest)
        if len(range_values(ranges[left_out])) == 1:  # with one value it need not appear
            in_url.remove(left_out)
            in_dest.remove(left_out)
        else:
            rng.choice([in_url, in_dest]).remove(left_out)

    query = ""
    if rng.random() < 0.3:  # a query, often with a variable: ?id=&A&&size=big
        values = [slot(rng, in_url.pop())] if in_url and rng.random() < 0.7 else []
        values += [rng.choice(WORDS + ODD[:8])]
        keys = rng.sample(["id", "q", "size", "page"], len(values))
        query = "?" + "&&".join(k + "=" + v for k, v in zip(keys, values))
    path = random_template(rng, in_url, URL_ONLY, rng.randint(1, 3), rng.choice(["", ".bin", ".jpg"]))
    if gap is not None:
        path += "nf" + slot(rng, gap)
    dest = random_template(rng, in_dest, DEST_ONLY, rng.randint(1, 3), rng.choice([".bin", ".jpg", ""]))
    if side_by_side:
        dest += "/n" + "".join(slot(rng, v) for v in side_by_side) + ".bin"
    if rng.random() < 0.15:
        dest = absolute_root + "/" + dest

    fault = rng.random()
    if fault < 0.06:  # an '&' that names no variable
        bad = rng.choice(["&s", "&x", "&1", "&é", "&"])
        if rng.random() < 0.5:
            if bad == "&":
                query += bad  # ?id=&A& or a path ending in '&'
            else:
                path = bad + path
        else:
            dest = dest + bad if bad == "&" else bad + dest
    elif fault < 0.11:  # a variable used but off
        off = [v for v in range(3) if ranges[v] is None]
        if off:
            path += slot(rng, off[0])
    elif fault < 0.16:  # a name that begins or ends with a blank
        cut = dest.rfind("/") + 1
        dest = dest[:cut] + " " + dest[cut:] if rng.random() < 0.5 else dest + " "
    elif fault < 0.18:  # a URL that expands to nothing
        off = [v for v in range(3) if ranges[v] is None]
        if off:
            return {"ranges": ranges, "url": slot(rng, off[0]), "dest": dest}
    elif fault < 0.21:  # a folder, not a file
        dest += "/"
    elif fault < 0.23:  # one entry into a file named "-" (curl's name for standard output)
        ranges = [r and "%s:%s" % (range_values(r)[-1], range_values(r)[-1]) for r in ranges]
        dest = "-"
    elif fault < 0.25:  # a URL that ends with a blank
        query += rng.choice([" ", "\t"])
    url = base + "/" + path + query
    if 0.25 <= fault < 0.28:  # a URL that starts with a blank or '#'
        url = rng.choice([" ", "\t", "#"]) + url
    return {"ranges": ranges, "url": url, "dest": dest}


# ---- URLs as the clients send them -----------------------------------------

RESERVED = b":/?#[]@!$&'()*+,;="
UNRESERVED = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"
HEX = b"0123456789abcdefABCDEF"


def canonical_target(target):
    """One spelling of a request target: %XX of an unreserved character is the
    character, any byte that may not stand raw is %XX (upper case), reserved
    characters raw and encoded stay apart (they mean different things)."""
    out, i = bytearray(), 0
    while i < len(target):
        b = target[i]
        if b == 0x25 and i + 2 < len(target) and target[i + 1] in HEX and target[i + 2] in HEX:
            b = int(target[i + 1:i + 3], 16)
            i += 3
            if b in RESERVED or b == 0x25:
                out += b"%%%02X" % b
                continue
        else:
            i += 1
        out += bytes([b]) if (b in UNRESERVED or b in RESERVED) else b"%%%02X" % b
    return bytes(out)


def target_of(url, base):
    assert url.startswith(base)
    return canonical_target(url[len(base):].encode())


def missing(url):
    """The server answers 404 for these (see cli_roundtrip_server.py)."""
    return b"nf7" in urllib.parse.unquote_to_bytes(url)


def wget_name(url, base):
    """Where wget -x -nH stores a URL: its path and query, decoded, with
    control characters as %XX (wget's --restrict-file-names=unix)."""
    rest = url[len(base):]
    path, sep, query = rest.partition("?")
    name = urllib.parse.unquote(path)
    if sep:
        name += "?" + urllib.parse.unquote(query)
    name = "".join("%%%02X" % ord(c) if c < " " or c == "\x7f" else c for c in name)
    return name.lstrip("/")


def grx_list(job):
    """The bytes of the job's GRX list, from our own expansion."""
    return b"".join(("URL: %s\r\nFile: %s\r\n" % e).encode("cp1252") for e in entries_of(job, True))


# ---- running ---------------------------------------------------------------


def run(command, cwd=None):
    try:
        p = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=STEP_SECONDS)
        return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return -1, "", f"timed out after {STEP_SECONDS} s"


def stored_files(root):
    """{path relative to root: content} of every file below root."""
    found = {}
    for folder, _, files in os.walk(root):
        for f in files:
            path = os.path.join(folder, f)
            with open(path, "rb") as fh:
                found[os.path.relpath(path, root)] = fh.read()
    return found


class Server:
    """cli_roundtrip_server.py in a process of its own, on a port the system
    picks; stopped through its process id."""

    def __init__(self, work, seconds):
        self.log = os.path.join(work, "requests.log")
        open(self.log, "w").close()
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "cli_roundtrip_server.py"), self.log, str(seconds)],
            stdout=subprocess.PIPE)
        line = self.process.stdout.readline().strip()
        if not line.isdigit():
            self.stop()
            raise SystemExit("FAIL: the HTTP server did not start")
        self.base = f"http://127.0.0.1:{int(line)}"
        self.seen = 0

    def requests(self):
        """The request targets received since the last call."""
        with open(self.log) as fh:
            lines = fh.read().split()
        new, self.seen = lines[self.seen:], len(lines)
        return [bytes.fromhex(h) for h in new]

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


CLIENTS = {
    "aria2": lambda root, listing, elsewhere: (
        ["aria2c", "--no-conf", "-q", "-d", root, "-i", listing, "--max-tries=1",
         "--connect-timeout=5", "--timeout=20", "--auto-file-renaming=false",
         "--allow-overwrite=true", "-j", "4"], elsewhere),
    # curl has no folder option: relative destinations are below its working folder.
    "curl": lambda root, listing, elsewhere: (
        ["curl", "-sS", "--connect-timeout", "5", "--max-time", "30", "-K", listing], root),
    # -x -nH: a urls list names no file, so each is stored under the server's
    # path (and query); the host's folder says nothing.
    "urls": lambda root, listing, elsewhere: (
        ["wget", "-nv", "-x", "-nH", "-P", root, "--no-http-keep-alive", "--tries=1",
         "--timeout=20", "-i", listing], elsewhere),
}


def check_job(n, job, fmt, cli, server, work, absolute_root):
    """Problems with one job in one format: a list of (kind, text); empty when
    the job went through as it should."""
    with_dest = fmt != "urls"
    options = []
    for v, r in enumerate(job["ranges"]):
        if r:
            options += ["-" + LETTERS[v], r]
    listing = os.path.join(work, f"job{n}.{fmt}")
    # "--": a template may begin with '-'.
    command = [cli, "-q", "-f", fmt, "-o", listing] + options + ["--", job["url"]]
    if with_dest:
        command.append(job["dest"])
    shown = " ".join(shlex.quote(a) for a in [os.path.basename(cli)] + command[1:])
    status, _, err = run(command)
    refuse = must_refuse(job, fmt)

    if status != 0:
        if status == 1 and refuse:
            if not err.strip() or os.path.exists(listing):
                return [("refusal without a message, or with a list", f"{shown}\n    exit 1: {err.strip()}")]
            return check_message(refuse, err, shown)
        kind = "refused a good job" if status == 1 else f"exit status {status}"
        return [(kind, f"{shown}\n    exit {status}: {err.strip()}")]
    if refuse:
        kinds = ", ".join(k for k, _ in refuse)
        return [(f"wrote a job it must refuse ({refuse[0][0]})", f"{shown}\n    {kinds}: {refuse}")]
    if fmt == "grx":  # no client reads it here: its bytes are compared
        with open(listing, "rb") as fh:
            written = fh.read()
        if written != grx_list(job):
            return [("grx: list differs", f"{shown}\n    wrote {written[:200]!r}\n    "
                     f"want {grx_list(job)[:200]!r}")]
        return []

    # The client's folder, a working folder elsewhere that must stay empty
    # (aria2 and wget are told the folder with -d and -P) and the folder of the
    # job's absolute destinations.
    root = os.path.join(work, f"job{n}-{fmt}")
    elsewhere = root + "-cwd"
    os.makedirs(root)
    os.makedirs(elsewhere)
    shutil.rmtree(absolute_root, ignore_errors=True)
    server.requests()
    client, cwd = CLIENTS[fmt](root, listing, elsewhere)
    status, out, err = run(client, cwd)
    got_requests = collections.Counter(canonical_target(t) for t in server.requests())
    got_files = {}
    for folder in [root, elsewhere, absolute_root]:
        got_files.update({os.path.join(folder, k): v for k, v in stored_files(folder).items()})

    entries = entries_of(job, with_dest)
    want_requests = collections.Counter(target_of(u, server.base) for u, _ in entries)
    want_files = {}
    for url, dest in entries:
        if missing(url):
            continue
        name = dest if with_dest else wget_name(url, server.base)
        want_files[os.path.normpath(os.path.join(root, name))] = target_of(url, server.base)

    problems = []
    if got_requests != want_requests:
        extra = sorted((got_requests - want_requests).elements())
        lost = sorted((want_requests - got_requests).elements())
        problems.append((f"{fmt}: requests differ", f"not asked for: {extra[:4]}; never made: {lost[:4]}"))
    got_canon = {k: canonical_target(v) for k, v in got_files.items()}
    if got_canon != want_files:
        extra = sorted(set(got_canon) - set(want_files))
        lost = sorted(set(want_files) - set(got_canon))
        wrong = sorted(k for k in set(got_canon) & set(want_files) if got_canon[k] != want_files[k])
        problems.append((f"{fmt}: stored files differ",
                         f"unexpected: {extra[:4]}; missing: {lost[:4]}; wrong content: {wrong[:4]}"))
    expect_failure = any(missing(u) for u, _ in entries)
    if status != 0 and not expect_failure and fmt != "curl":
        problems.append((f"{fmt}: client failed", f"exit {status}: {err.strip()[:300]}"))
    if problems:
        with open(listing, "rb") as fh:
            head = fh.read(600).decode(errors="replace")
        problems = [(k, f"{shown}\n    {t}\n    client: {' '.join(map(shlex.quote, client))}\n"
                     f"    client says: {(out + err).strip()[:400]}\n    list begins:\n" +
                     "".join("      " + line + "\n" for line in head.splitlines()[:8]))
                    for k, t in problems]
    return problems


def check_message(refuse, err, shown):
    """A refusal must say why: its message names one of the reasons the job
    has (the text after '&' it could not read, the variable it finds amiss,
    the name aria2 would trim, the character the code page lacks...)."""
    def names(kind, detail):
        if kind == "not a variable":
            return (detail in err) if detail != "&" else "at the end" in err
        if kind.startswith("variable"):
            letter = "(?<![A-Za-z0-9])(%s|&%s)(?![A-Za-z0-9])" % (detail, detail.lower())
            return bool(re.search(letter, err))
        words = {"empty URL": "empty", "destination is a folder": "folder",
                 "same destination": "share the destination", "same URL": "share the URL",
                 "URL starts with a blank": "would start with", "aria2 trims blanks": "aria2",
                 "not in the code page": "cannot hold"}
        return words[kind] in err
    if not any(names(kind, detail) for kind, detail in refuse):
        return [("refusal does not name its reason",
                 f"{shown}\n    expected one of {refuse} in: {err.strip()}")]
    return []


def features(job, base):
    """What a job exercises, for the summary: a run that never met a kind of
    job says so."""
    url, dest = job["url"][len(base):], job["dest"]
    kinds = {
        "three variables": all(job["ranges"]),
        "letters": any(r and r[0].isalpha() for r in job["ranges"]),
        "padded": any(r and r[0] == "0" and len(r.split(":")[0]) > 1 for r in job["ranges"]),
        "step": any(r and r.count(":") == 2 for r in job["ranges"]),
        "blank in URL": " " in url,
        "blank at the end of the URL": url[-1:] in (" ", "\t"),
        "control character in URL": any(c < " " or c == "\x7f" for c in url.strip()),
        "non-ASCII in URL": any(ord(c) > 127 for c in url),
        "query": "?" in url,
        "404 in the series": any(missing(u) for u, _ in entries_of(job, False)),
        "absolute destination": dest.startswith("/"),
        "destination '-'": dest == "-",
        "destination a folder": dest.endswith("/"),
        "backslash in destination": "\\" in dest,
        "non-ASCII in destination": any(ord(c) > 127 for c in dest),
    }
    for fmt in ["aria2", "urls", "grx"]:
        for kind, _ in must_refuse(job, fmt):
            kinds[f"{fmt}: {kind}"] = True
    return [k for k, v in kinds.items() if v]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    env = os.environ
    parser.add_argument("--seed", type=int, default=int(env.get("QUORVEL_ROUNDTRIP_SEED", DEFAULT_SEED)))
    parser.add_argument("--jobs", type=int, default=int(env.get("QUORVEL_ROUNDTRIP_JOBS", DEFAULT_JOBS)))
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    cli = os.path.abspath(args.program)

    for tool in ["aria2c", "curl", "wget"]:
        if not shutil.which(tool):
            print(f"FAIL: {tool} is not installed (scripts/install-deps.sh)")
            return 1
    # Only the local server: no proxy from the environment may step in. The
    # clients read and write UTF-8 names.
    for name in ["http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                 "ALL_PROXY", "no_proxy", "NO_PROXY", "CURL_HOME", "WGETRC"]:
        os.environ.pop(name, None)
    os.environ["LC_ALL"] = "C.UTF-8"

    # A blank in the work folder's name: absolute destinations hold one too.
    work = tempfile.mkdtemp(prefix="quorvel roundtrip.")
    # No ~/.curlrc or ~/.wgetrc of the user's, and wget's HSTS file stays here.
    os.environ["HOME"] = os.path.join(work, "home")
    os.mkdir(os.environ["HOME"])
    server = Server(work, 120 + 10 * args.jobs)  # it stops itself after that
    print(f"seed {args.seed}, {args.jobs} jobs, server {server.base}, work folder {work}")
    rng = random.Random(args.seed)
    tally, failures, covered = collections.Counter(), collections.Counter(), collections.Counter()
    try:
        for n in range(args.jobs):
            absolute_root = os.path.join(work, f"abs{n}")
            job = random_job(rng, server.base, absolute_root)
            covered.update(features(job, server.base))
            for fmt in ["aria2", "curl", "urls", "grx"]:
                problems = check_job(n, job, fmt, cli, server, work, absolute_root)
                refused = bool(must_refuse(job, fmt))
                tally["refused" if refused else "written"] += 1
                for kind, text in problems:
                    failures[kind] += 1
                    print(f"FAIL: job {n} {fmt}: {kind}\n    {text}")
    finally:
        server.stop()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    total = sum(failures.values())
    print(f"{args.jobs} jobs in 4 formats: {tally['written']} to write, {tally['refused']} to refuse; "
          f"{total} failures")
    print("jobs with " + ", ".join(f"{k}: {n}" for k, n in sorted(covered.items())))
    for kind, count in failures.most_common():
        print(f"  {count:3d} {kind}")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
