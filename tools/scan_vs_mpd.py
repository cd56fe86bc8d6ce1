#!/usr/bin/env python3
"""The library scan beside Debian's Music Player Daemon on the same generated files.

Both scanners run in the same scheduling class (the normal one by default), pinned to the same
cores (--cores, "0,1" by default), one after the other in alternating order, for --rounds rounds
per library size. Each round times, for both: the first scan, the update with nothing changed
and the updates after 100 files were touched (a new modification time), added (a copy beside
each), removed, renamed, or had their title edited; each change is undone (and the library
updated, untimed) before the next.

Ours is `scan_bench` of an optimised build (see musicdb/README.md), one iteration of each of
BM_FirstScan, BM_UpdateNothingChanged, BM_UpdateHundredTouched and the four
BM_UpdateHundred{Added,Removed,Renamed,TagEdited} per round, on a library of
--files generated files (QN_SCAN_BENCH_FILES; made first by a short run of the benchmark), with
the song limit of the player (--song-limit, QN_SCAN_BENCH_SONG_LIMIT) and the update's fixed
pauses at 0 (the benchmark sets them with qn_scan_set_pauses: they are waits, not work).

MPD (the `mpd` package) runs with a private configuration in a scratch folder under /tmp (its
database there too), on a local socket only, with no audio output, no network input and no
automatic update, on the very library the benchmark made. Its music folder starts empty; the
library is linked in for a first scan and taken away again after the round. MPD puts its update
thread in the idle class itself (SCHED_IDLE and the idle I/O class, asked through syscall(2)):
in the normal class a small preload library, built here with the C compiler, answers those two
requests without applying them. With --idle both run in the idle class instead (ours under `chrt --idle 0`, MPD as it
asks), which is only meaningful on cores nothing else uses.

Prints, per size and measure, the median seconds of both, and one figure: ours ÷ MPD in
seconds, the median of the rounds' ratios with their spread (lowest–highest). Below 1 ours is
faster. With two or more sizes it also prints how each side's times grow between them.

    python3 tools/scan_vs_mpd.py build/bench/bin/scan_bench --files 10000 20000
"""
import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

MEASURES = [
    ("first", "first scan", "BM_FirstScan"),
    ("update", "update, nothing changed", "BM_UpdateNothingChanged"),
    ("touched", "update, 100 files touched", "BM_UpdateHundredTouched"),
    ("added", "update, 100 files added", "BM_UpdateHundredAdded"),
    ("removed", "update, 100 files removed", "BM_UpdateHundredRemoved"),
    ("renamed", "update, 100 files renamed", "BM_UpdateHundredRenamed"),
    ("edited", "update, 100 titles edited", "BM_UpdateHundredTagEdited"),
]

# Answers the update thread's requests for the idle CPU and I/O classes without applying them,
# so it stays in the class it was started in. Everything else goes to the C library.
PRELOAD_SOURCE = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/syscall.h>

/* MPD asks through syscall(2): sched_setscheduler(0, SCHED_IDLE) and the idle I/O class. */
long syscall(long number, ...) {
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (int i = 0; i < 6; ++i) a[i] = va_arg(ap, long);
    va_end(ap);
    if (number == SYS_sched_setscheduler && (a[1] & ~SCHED_RESET_ON_FORK) == SCHED_IDLE) return 0;
    if (number == SYS_ioprio_set && (a[2] >> 13) == 3) return 0; /* IOPRIO_CLASS_IDLE */
    long (*real)(long, ...) = dlsym(RTLD_NEXT, "syscall");
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
"""


def build_preload(scratch):
    source = os.path.join(scratch, "keep_class.c")
    library = os.path.join(scratch, "keep_class.so")
    with open(source, "w") as f:
        f.write(PRELOAD_SOURCE)
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", library, source, "-ldl"], check=True)
    return library


def pinned(cores, idle):
    return ["taskset", "-c", cores] + (["chrt", "--idle", "0"] if idle else [])


def bench_env(files, song_limit):
    return dict(os.environ, QN_SCAN_BENCH_FILES=str(files),
                QN_SCAN_BENCH_SONG_LIMIT=str(song_limit))


def make_library(bench, files, song_limit):
    # The library is made (once) outside the timed runs.
    subprocess.run([os.path.abspath(bench), "--benchmark_filter=BM_PlainWalk"],
                   cwd=os.path.dirname(os.path.abspath(bench)), env=bench_env(files, song_limit),
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_ours(bench, files, song_limit, cores, idle):
    """One iteration of each measure: seconds (wall) and files read, by measure."""
    # The program logs to standard output: the figures go to a file of their own.
    with tempfile.NamedTemporaryFile(prefix="qn_scan_bench_", suffix=".json", dir="/tmp") as out:
        subprocess.run(
            pinned(cores, idle) + [
                os.path.abspath(bench),
                "--benchmark_filter=" + "|".join(m[2] for m in MEASURES),
                "--benchmark_min_time=0", "--benchmark_out=" + out.name,
                "--benchmark_out_format=json"],
            cwd=os.path.dirname(os.path.abspath(bench)), env=bench_env(files, song_limit),
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        report = json.load(open(out.name))
    seconds, read = {}, {}
    for b in report["benchmarks"]:
        assert b["time_unit"] == "ms"
        for key, _, name in MEASURES:
            if b["name"] == name:
                seconds[key] = b["real_time"] / 1000.0 / b["iterations"]
                read[key] = int(b.get("read", 0))
    return seconds, read


class Mpd:
    def __init__(self, scratch, cores, idle, preload):
        self.scratch = scratch
        self.music = os.path.join(scratch, "music")
        self.socket_path = os.path.join(scratch, "socket")
        os.makedirs(self.music)
        conf = os.path.join(scratch, "mpd.conf")
        with open(conf, "w") as f:
            f.write(f'''music_directory "{self.music}"
db_file "{os.path.join(scratch, 'mpd.db')}"
log_file "{os.path.join(scratch, 'mpd.log')}"
bind_to_address "{self.socket_path}"
auto_update "no"
connection_timeout "86400"
zeroconf_enabled "no"
follow_outside_symlinks "yes"
filesystem_charset "UTF-8"
input {{
    plugin "curl"
    enabled "no"
}}
audio_output {{
    type "null"
    name "none"
}}
''')
        env = dict(os.environ)
        if preload:
            env["LD_PRELOAD"] = preload
        self.proc = subprocess.Popen(pinned(cores, idle) + ["mpd", "--no-daemon", conf], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while not os.path.exists(self.socket_path):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("mpd did not start; see " + os.path.join(scratch, "mpd.log"))
            time.sleep(0.05)
        while True:  # the socket file appears before MPD listens on it
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                self.sock.connect(self.socket_path)
                break
            except ConnectionRefusedError:
                self.sock.close()
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.reader = self.sock.makefile("r", encoding="utf-8")
        if not self.reader.readline().startswith("OK MPD"):
            raise RuntimeError("no MPD greeting")
        self.wait_idle()

    def command(self, line):
        self.sock.sendall((line + "\n").encode())
        reply = {}
        while True:
            text = self.reader.readline()
            if not text:
                raise RuntimeError("mpd closed the connection")
            text = text.rstrip("\n")
            if text == "OK":
                return reply
            if text.startswith("ACK"):
                raise RuntimeError(text)
            key, _, value = text.partition(": ")
            reply[key] = value

    def wait_idle(self):
        while "updating_db" in self.command("status"):
            time.sleep(0.002)

    def timed_update(self):
        start = time.monotonic()
        self.command("update")
        self.wait_idle()
        return time.monotonic() - start

    def round(self, library, touched):
        """The three measures on `library`, linked in for the round and taken away after."""
        link = os.path.join(self.music, "library")
        os.symlink(library, link)
        seconds = {"first": self.timed_update()}
        songs = int(self.command("stats")["songs"])
        seconds["update"] = self.timed_update()
        touch(touched)
        seconds["touched"] = self.timed_update()
        for key, (apply, undo) in CHANGES.items():
            for i, p in enumerate(touched):
                apply(p, i)
            seconds[key] = self.timed_update()
            for i, p in enumerate(touched):
                undo(p, i)
            self.timed_update()
        os.remove(link)
        self.timed_update()  # the next round's first scan starts from an empty database
        return seconds, songs

    def close(self):
        self.sock.close()
        self.proc.terminate()
        self.proc.wait(timeout=30)


def audio_files(library):
    found = []
    for folder, _, names in os.walk(library):
        found += [os.path.join(folder, n) for n in names
                  if os.path.splitext(n)[1].lower() in (".flac", ".mp3", ".ogg", ".m4a", ".wav")]
    return sorted(found)


def touch(paths):
    # Each round a modification time none of them had.
    stamp = time.time() + 2 * touch.rounds
    touch.rounds += 1
    for p in paths:
        os.utime(p, (stamp, stamp))


touch.rounds = 1


def beside(path, prefix):
    return os.path.join(os.path.dirname(path), prefix + os.path.basename(path))


def aside(path):
    return path + ".aside"  # an extension no scanner takes


def retitle(path, old, new):
    # The title's first word in another case, the same bytes long: the tag's layout stays.
    with open(path, "r+b") as f:
        data = f.read()
        for a, b in ((old, new), (old.decode().encode("utf-16-le"), new.decode().encode("utf-16-le"))):
            if a in data:
                f.seek(0)
                f.write(data.replace(a, b))
                return


CHANGES = {
    "added": (lambda p, i: shutil.copyfile(p, beside(p, "Added ")),
              lambda p, i: os.remove(beside(p, "Added "))),
    "removed": (lambda p, i: os.rename(p, aside(p)), lambda p, i: os.rename(aside(p), p)),
    "renamed": (lambda p, i: os.rename(p, beside(p, "Renamed ")),
                lambda p, i: os.rename(beside(p, "Renamed "), p)),
    "edited": (lambda p, i: retitle(p, b"Title ", b"TITLE "),
               lambda p, i: retitle(p, b"TITLE ", b"Title ")),
}


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    return ordered[n // 2] if n % 2 else (ordered[n // 2 - 1] + ordered[n // 2]) / 2


def measure_size(args, files, preload, scratch):
    make_library(args.bench, files, args.song_limit)
    build = os.path.dirname(os.path.dirname(os.path.abspath(args.bench)))
    folder = "scan_bench_library" + ("" if files == 3000 else "_%d" % files)
    library = os.path.join(build, "tests", "musicdb", folder, "sys", "Music")
    songs_on_disk = audio_files(library)
    step = max(1, len(songs_on_disk) // 100)
    touched = songs_on_disk[::step][:100]
    ours = {key: [] for key, _, _ in MEASURES}
    theirs = {key: [] for key, _, _ in MEASURES}
    reads = {key: set() for key, _, _ in MEASURES}
    mpd_songs = 0
    mpd = Mpd(os.path.join(scratch, "mpd_%d" % files), args.cores, args.idle, preload)
    try:
        for r in range(args.rounds):
            def run_mpd():
                nonlocal mpd_songs
                seconds, mpd_songs = mpd.round(library, touched)
                for key in seconds:
                    theirs[key].append(seconds[key])

            def run_ours_once():
                seconds, read = run_ours(args.bench, files, args.song_limit, args.cores,
                                         args.idle)
                for key in seconds:
                    ours[key].append(seconds[key])
                    reads[key].add(read[key])

            for step_run in ((run_ours_once, run_mpd) if r % 2 == 0 else (run_mpd, run_ours_once)):
                step_run()
            print(f"  round {r + 1}: " + ", ".join(
                f"{key} {ours[key][-1]:.2f}/{theirs[key][-1]:.2f} s" for key, _, _ in MEASURES),
                flush=True)
    finally:
        mpd.close()
    return ours, theirs, reads, len(songs_on_disk), mpd_songs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("bench", help="the scan_bench program of an optimised build")
    parser.add_argument("--files", type=int, nargs="+", default=[10000],
                        help="generated audio files, one or more library sizes")
    parser.add_argument("--rounds", type=int, default=5, help="alternating rounds per size")
    parser.add_argument("--song-limit", type=int, default=20000,
                        help="the scan's song limit (the player's is 20,000)")
    parser.add_argument("--cores", default="0,1", help="the cores both run on (taskset list)")
    parser.add_argument("--idle", action="store_true",
                        help="both in the idle scheduling class instead of the normal one")
    args = parser.parse_args()
    if not shutil.which("mpd"):
        sys.exit("mpd is not installed (apt-get install mpd)")
    scratch = tempfile.mkdtemp(prefix="qn_mpd_", dir="/tmp")
    results = {}
    try:
        preload = None if args.idle else build_preload(scratch)
        for files in args.files:
            print(f"{files} files: {args.rounds} rounds, cores {args.cores}, "
                  f"{'idle' if args.idle else 'normal'} class, song limit {args.song_limit} "
                  f"(seconds ours/MPD)", flush=True)
            results[files] = measure_size(args, files, preload, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    print()
    print(f"{'':28}{'ours s':>9}{'MPD s':>9}{'ours÷MPD':>10}  spread")
    for files, (ours, theirs, reads, on_disk, mpd_songs) in results.items():
        print(f"{files} files ({on_disk} audio files; MPD's songs {mpd_songs}; "
              f"ours read: " + ", ".join(f"{k} {sorted(reads[k])}" for k, _, _ in MEASURES) + ")")
        for key, label, _ in MEASURES:
            ratios = [o / t for o, t in zip(ours[key], theirs[key])]
            print(f"  {label:26}{median(ours[key]):9.3f}{median(theirs[key]):9.3f}"
                  f"{median(ratios):10.2f}  {min(ratios):.2f}–{max(ratios):.2f}")
        first_ratio = median([t / o for o, t in zip(ours["first"], theirs["first"])])
        print(f"  first scan, files per second: ours {first_ratio:.1f}× MPD's")
    sizes = list(results)
    for a, b in zip(sizes, sizes[1:]):
        print(f"growth from {a} to {b} files (median seconds):")
        for key, label, _ in MEASURES:
            ours_growth = median(results[b][0][key]) / median(results[a][0][key])
            mpd_growth = median(results[b][1][key]) / median(results[a][1][key])
            print(f"  {label:26} ours ×{ours_growth:.2f}, MPD ×{mpd_growth:.2f}")


if __name__ == "__main__":
    main()
