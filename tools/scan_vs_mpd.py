#!/usr/bin/env python3
"""The library scan beside Debian's Music Player Daemon on the same generated files.

Runs the first scan and the no-change update of `scan_bench` (an optimised build, see
musicdb/README.md) on a library of --files generated files (QN_SCAN_BENCH_FILES; made first, at
normal priority, by a short run of the benchmark), then MPD (the `mpd` package) on the very library the benchmark made: MPD
runs with a private configuration in a scratch folder under /tmp (its database there too), on a
local socket only, with no audio output, no network input and no automatic update. Its music
folder starts empty; the library is linked in and one "update" is timed (the first scan), then a
second one with nothing changed. MPD's update thread runs at idle priority (SCHED_IDLE), so the
benchmark is started under `chrt --idle 0` too. Prints files per second of both, their ratios,
and the files our update read after 100 of them were touched.

    python3 tools/scan_vs_mpd.py build/bench/bin/scan_bench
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


def run_bench(bench, repetitions, files):
    env = dict(os.environ, QN_SCAN_BENCH_FILES=str(files))
    cwd = os.path.dirname(os.path.abspath(bench))
    # The library is made (once) at normal priority: only the scans run at idle priority.
    subprocess.run([os.path.abspath(bench), "--benchmark_filter=BM_PlainWalk"], cwd=cwd, env=env,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The program logs to standard output: the figures go to a file of their own.
    with tempfile.NamedTemporaryFile(prefix="qn_scan_bench_", suffix=".json", dir="/tmp") as out:
        subprocess.run(
            ["chrt", "--idle", "0", os.path.abspath(bench),
             "--benchmark_filter=BM_FirstScan|BM_UpdateNothingChanged|BM_UpdateHundredTouched",
             "--benchmark_out=" + out.name, "--benchmark_out_format=json",
             "--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true"],
            cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        report = json.load(open(out.name))
    seconds, read = {}, {}
    for b in report["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        # Wall time of one run, as MPD's is measured (the items counter is over CPU time).
        assert b["time_unit"] == "ms"
        seconds[b["run_name"]] = b["real_time"] / 1000.0
        read[b["run_name"]] = int(b.get("read", 0))
    return seconds, read


class Mpd:
    def __init__(self, scratch):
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
        self.proc = subprocess.Popen(["mpd", "--no-daemon", conf],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while not os.path.exists(self.socket_path):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("mpd did not start; see " + os.path.join(scratch, "mpd.log"))
            time.sleep(0.05)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(self.socket_path)
        self.reader = self.sock.makefile("r", encoding="utf-8")
        if not self.reader.readline().startswith("OK MPD"):
            raise RuntimeError("no MPD greeting")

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

    def close(self):
        self.sock.close()
        self.proc.terminate()
        self.proc.wait(timeout=30)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("bench", help="the scan_bench program of an optimised build")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--files", type=int, default=10000, help="generated audio files")
    args = parser.parse_args()
    if not shutil.which("mpd"):
        sys.exit("mpd is not installed (apt-get install mpd)")
    seconds, read = run_bench(args.bench, args.repetitions, args.files)
    build = os.path.dirname(os.path.dirname(os.path.abspath(args.bench)))
    folder = "scan_bench_library" + ("" if args.files == 3000 else "_%d" % args.files)
    library = os.path.join(build, "tests", "musicdb", folder, "sys", "Music")
    scratch = tempfile.mkdtemp(prefix="qn_mpd_", dir="/tmp")
    try:
        mpd = Mpd(scratch)
        try:
            mpd.wait_idle()
            os.symlink(library, os.path.join(mpd.music, "library"))
            firsts, updates = [], []
            for _ in range(args.repetitions):
                # A first scan each time: the link taken away and the emptied database saved.
                firsts.append(mpd.timed_update())
                songs = int(mpd.command("stats")["songs"])
                updates.append(mpd.timed_update())
                os.rename(os.path.join(mpd.music, "library"), os.path.join(scratch, "away"))
                mpd.timed_update()
                os.rename(os.path.join(scratch, "away"), os.path.join(mpd.music, "library"))
        finally:
            mpd.close()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    # Files, as the benchmark counts them: MPD's song count adds the tracks of CUE sheets.
    files = sum(1 for _, _, names in os.walk(library) for n in names
                if os.path.splitext(n)[1].lower() in (".flac", ".mp3", ".ogg", ".m4a", ".wav"))
    median = lambda xs: sorted(xs)[len(xs) // 2]
    mpd_first = files / median(firsts)
    mpd_update = files / median(updates)
    ours_first = files / seconds["BM_FirstScan"]
    ours_update = files / seconds["BM_UpdateNothingChanged"]
    print(f"audio files: {files}; MPD's songs: {songs}")
    print(f"{'':22}{'ours':>12}{'MPD':>12}{'ours/MPD':>10}")
    print(f"{'first scan, files/s':22}{ours_first:12.0f}{mpd_first:12.0f}{ours_first / mpd_first:10.2f}")
    print(f"{'no-change update, f/s':22}{ours_update:12.0f}{mpd_update:12.0f}"
          f"{ours_update / mpd_update:10.2f}")
    print(f"first scan, seconds: ours {seconds['BM_FirstScan']:.2f}, MPD {median(firsts):.2f}; "
          f"no-change update, seconds: ours {seconds['BM_UpdateNothingChanged']:.2f}, "
          f"MPD {median(updates):.2f} (ours/MPD {seconds['BM_UpdateNothingChanged'] / median(updates):.2f})")
    print(f"update after 100 files touched: {read['BM_UpdateHundredTouched']} files read, "
          f"{seconds['BM_UpdateHundredTouched']:.2f} s")


if __name__ == "__main__":
    main()
