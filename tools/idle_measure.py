#!/usr/bin/env python3
"""How much the player costs the machine while nothing moves.

Runs the optimised player on a scratch data tree, drives it by a scripted session (a named pipe)
to the main screen in three states -- idle (nothing loaded), paused, playing -- and in each state
reads, over a window of seconds, the process's CPU time from /proc/<pid>/stat and each thread's
wake-ups (voluntary + non-voluntary context switches) from /proc/<pid>/task/*/status.

    cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQN_TESTS=OFF
    cmake --build build/run --target player
    python3 tools/idle_measure.py                  # null host and SDL under Xvfb, 30 s a state
    python3 tools/idle_measure.py --hosts null --seconds 10
    python3 tools/idle_measure.py --startup        # start to main screen beside a bare window
    python3 tools/idle_measure.py --startup --songs 20000 --runs 5   # beside an empty library

The null host is the player's test window (QN_HOST=null); the SDL window runs under xvfb-run.
Start-up: time from exec to the first frame of the main screen, beside the time a bare SDL2
window (python ctypes) takes to show its first frame under the same X server. With --songs N,
a data tree whose library holds N songs (short WAV files, updated once on its first start) and
one with an empty library start in turn, and each pair's difference is printed.
"""
import argparse
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICK = os.sysconf("SC_CLK_TCK")
GUARD_S = 60.0  # the longest wait for one log line

SONG_ROW_Y = 137  # the first row of the song list
ENGLISH = (180, 245)  # the language list's English row
UPDATE_LIBRARY = (180, 377)  # "Update library" on the empty song list
TO_NOW_PLAYING = "drag 300 300 40 300 300 8"  # the swipe from the main pane to now playing


def write_tone(path, seconds, rate=22050):
    """A quiet mono sine, long enough that nothing ends while a state is measured."""
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for i in range(int(seconds * rate)):
            frames += struct.pack("<h", int(6000 * math.sin(2 * math.pi * 440 * i / rate)))
        w.writeframes(bytes(frames))


class Player:
    """One run of the player with its scripted session and its log."""

    def __init__(self, build, tree, host, display_cmd=None):
        self.fifo = os.path.join(tree, "script.fifo")
        os.mkfifo(self.fifo)
        self.fd = os.open(self.fifo, os.O_RDWR)
        env = dict(os.environ)
        env.update(QN_HOST=host, QN_SCRIPT=self.fifo, QN_DATA_ROOT=os.path.join(tree, "data"),
                   QN_AUDIO_SINK="silent", QN_SCRIPT_SHOTS=tree)
        if host != "null":
            env.pop("QN_HOST", None)
        binary = os.path.join(build, "bin", "player")
        cmd = (display_cmd or []) + [binary]
        self.lines = []
        self.cond = threading.Condition()
        self.started = time.monotonic()
        self.proc = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     cwd=os.path.join(build, "bin"))
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.pid = None

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace")
            with self.cond:
                self.lines.append((time.monotonic(), line))
                self.cond.notify_all()
        with self.cond:
            self.lines.append((time.monotonic(), None))
            self.cond.notify_all()

    def player_pid(self):
        """The player's own pid (xvfb-run stands between us and it on the SDL host)."""
        if self.pid:
            return self.pid
        deadline = time.monotonic() + GUARD_S
        while time.monotonic() < deadline:
            for pid in [p for p in os.listdir("/proc") if p.isdigit()]:
                try:
                    with open(f"/proc/{pid}/comm") as f:
                        comm = f.read().strip()
                    if comm not in ("player", "system_main_thr"):
                        continue
                    with open(f"/proc/{pid}/environ", "rb") as f:
                        if self.fifo.encode() in f.read():
                            self.pid = int(pid)
                            return self.pid
                except OSError:
                    continue
            time.sleep(0.05)
        raise RuntimeError("the player did not start")

    def send(self, line):
        os.write(self.fd, (line + "\n").encode())

    def wait_log(self, text, since=0):
        """Index and time of the first log line at or after `since` that holds `text`."""
        deadline = time.monotonic() + GUARD_S
        with self.cond:
            while True:
                for i in range(since, len(self.lines)):
                    at, line = self.lines[i]
                    if line is None:
                        raise RuntimeError(f"the player ended before '{text}'")
                    if text in line:
                        return i, at
                since = len(self.lines)
                left = deadline - time.monotonic()
                if left <= 0:
                    tail = "".join(line or "" for _, line in self.lines[-30:])
                    raise RuntimeError(f"no log line '{text}'; the log ends:\n{tail}")
                self.cond.wait(left)

    def mark(self):
        with self.cond:
            return len(self.lines)

    def step(self, line, marker):
        """Sends a command, then a marker, and waits until the script has run both."""
        since = self.mark()
        self.send(line)
        self.send(f"log {marker}")
        return self.wait_log(f"script: {marker}", since)

    def quit(self):
        self.send("quit")
        try:
            self.proc.wait(timeout=GUARD_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.fd)


def threads(pid):
    """{tid: (name, wake-ups, cpu ticks)} for every thread of the process."""
    out = {}
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/status") as f:
                fields = dict(l.split(":", 1) for l in f if ":" in l)
            with open(f"{base}/{tid}/stat") as f:
                stat = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        wakes = int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])
        out[tid] = (fields["Name"].strip(), wakes, int(stat[11]) + int(stat[12]))
    return out


def process_cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read().rsplit(")", 1)[1].split()
    return int(stat[11]) + int(stat[12])


def measure(pid, seconds):
    """CPU share of one core, wake-ups a second, and per thread name (wake-ups/s, CPU %)."""
    t0, c0, before = time.monotonic(), process_cpu(pid), threads(pid)
    time.sleep(seconds)
    t1, c1, after = time.monotonic(), process_cpu(pid), threads(pid)
    span = t1 - t0
    by_name = {}
    for tid, (name, wakes, cpu) in after.items():
        _, w0, u0 = before.get(tid, (name, 0, 0))
        w, u = by_name.get(name, (0, 0))
        by_name[name] = (w + wakes - w0, u + cpu - u0)
    total_wakes = sum(w for w, _ in by_name.values())
    per = {n: (w / span, 100.0 * u / TICK / span) for n, (w, u) in by_name.items()}
    return 100.0 * (c1 - c0) / TICK / span, total_wakes / span, per


def stage(tree, song_seconds):
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "stage_data.py"),
                    os.path.join(ROOT, "data"), os.path.join(tree, "data")],
                   check=True, stdout=subprocess.DEVNULL)
    music = os.path.join(tree, "data", "sys", "Music")
    os.makedirs(music, exist_ok=True)
    write_tone(os.path.join(music, "Tone.wav"), song_seconds)


def to_main_screen(p):
    """First start: English, then the library update from the empty song list; the main screen
    (tab bar over the song list) then shows the one song."""
    p.wait_log("create wmtview=vg_listview_language")
    p.send(f"tap {ENGLISH[0]} {ENGLISH[1]}")
    p.wait_log("qn_listview_create vg_listview_all all")
    since = p.mark()
    p.send(f"tap {UPDATE_LIBRARY[0]} {UPDATE_LIBRARY[1]}")
    p.wait_log("create wmtview=vg_dialog_music_update", since)
    p.wait_log("qn_listview_create vg_listview_all all", since)
    p.step("settle 1000 10000", "library")


def run_sdl(build, seconds, display_cmd):
    """The SDL window takes no script: the null host walks the first start, plays the song and
    pauses it; the SDL run then starts on the main screen with that track paused."""
    rows = []
    with tempfile.TemporaryDirectory(prefix="qn_idle_") as tree:
        stage(tree, 120.0)
        p = Player(build, tree, "null")
        try:
            to_main_screen(p)
            since = p.mark()
            p.send(f"tap 120 {SONG_ROW_Y}")
            p.wait_log("av player source change.", since)
            p.step("press 13", "pause")
            p.step("settle 1000 5000", "paused")
        finally:
            p.quit()
        os.unlink(os.path.join(tree, "script.fifo"))
        s = Player(build, tree, "sdl", display_cmd)
        try:
            s.wait_log("qn_listview_create vg_listview_all all")
            time.sleep(3)  # the first frames and the covers settle
            rows.append(("main screen, track paused",) + measure(s.player_pid(), seconds))
        finally:
            if s.pid:
                os.kill(s.pid, signal.SIGTERM)  # a clean power-off; xvfb-run ends after it
            s.proc.wait(timeout=GUARD_S)
            os.close(s.fd)
    return rows


def run_host(build, host, seconds, display_cmd, now_playing):
    if host == "sdl":
        return run_sdl(build, seconds, display_cmd)
    rows = []
    with tempfile.TemporaryDirectory(prefix="qn_idle_") as tree:
        stage(tree, max(120.0, 4 * seconds + 60))
        p = Player(build, tree, host, display_cmd)
        try:
            to_main_screen(p)
            pid = p.player_pid()
            rows.append(("idle",) + measure(pid, seconds))
            since = p.mark()
            p.send(f"tap 120 {SONG_ROW_Y}")
            p.wait_log("av player source change.", since)
            p.step("settle 1000 3000", "playing")
            rows.append(("playing",) + measure(pid, seconds))
            p.step("press 13", "pause")
            p.step("settle 1000 5000", "paused")
            rows.append(("paused",) + measure(pid, seconds))
            if now_playing:
                p.step("press 13", "resume")
                p.step(TO_NOW_PLAYING, "now playing")
                p.step("settle 1000 3000", "now playing settled")
                rows.append(("playing, now-playing screen",) + measure(pid, seconds))
        finally:
            p.quit()
    return rows


BARE_WINDOW = r"""
import ctypes, ctypes.util, sys, time
sdl = ctypes.CDLL(ctypes.util.find_library("SDL2") or "libSDL2-2.0.so.0")
sdl.SDL_CreateWindow.restype = ctypes.c_void_p
sdl.SDL_CreateWindow.argtypes = [ctypes.c_char_p] + [ctypes.c_int] * 4 + [ctypes.c_uint32]
sdl.SDL_CreateRenderer.restype = ctypes.c_void_p
sdl.SDL_CreateRenderer.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint32]
sdl.SDL_RenderClear.argtypes = [ctypes.c_void_p]
sdl.SDL_RenderPresent.argtypes = [ctypes.c_void_p]
sdl.SDL_Init(0x20)
w = sdl.SDL_CreateWindow(b"bare", 0x1FFF0000, 0x1FFF0000, 360, 480, 0x4)
r = sdl.SDL_CreateRenderer(w, -1, 0)
sdl.SDL_RenderClear(r)
sdl.SDL_RenderPresent(r)
print("presented", flush=True)
sdl.SDL_Quit()
"""


class Xserver:
    """One Xvfb for the start-up runs, so its own start is not counted."""

    def __init__(self):
        self.number = next(n for n in range(90, 200) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        self.proc = subprocess.Popen(["Xvfb", f":{self.number}", "-screen", "0", "640x640x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + GUARD_S
        while not os.path.exists(f"/tmp/.X11-unix/X{self.number}"):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.05)
        os.environ["DISPLAY"] = f":{self.number}"

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def bare_window_s():
    t0 = time.monotonic()
    out = subprocess.run([sys.executable, "-c", BARE_WINDOW], capture_output=True, check=True)
    if b"presented" not in out.stdout:
        raise RuntimeError("the bare window did not present")
    return time.monotonic() - t0


def write_library(music, songs, rate=8000):
    """`songs` short WAV files, a hundred to a folder, each named apart (the title is the name)."""
    frames = struct.pack("<h", 0) * (rate // 20)
    for i in range(songs):
        folder = os.path.join(music, f"Folder {i // 100:04d}")
        if i % 100 == 0:
            os.makedirs(folder, exist_ok=True)
        with wave.open(os.path.join(folder, f"Song {i:06d}.wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(frames)


def first_start(build, tree, songs):
    """The language on the first start; with songs, the library update from the empty song list.
    Later starts go straight to the main screen with the database the update wrote."""
    p = Player(build, tree, "null")
    try:
        p.wait_log("create wmtview=vg_listview_language")
        p.send(f"tap {ENGLISH[0]} {ENGLISH[1]}")
        p.wait_log("qn_listview_create vg_listview_all all")
        if songs:
            since = p.mark()
            p.send(f"tap {UPDATE_LIBRARY[0]} {UPDATE_LIBRARY[1]}")
            p.wait_log("create wmtview=vg_dialog_music_update", since)
            p.wait_log("library update: ", since)
            p.wait_log("qn_listview_create vg_listview_all all", since)
    finally:
        p.quit()
    os.unlink(os.path.join(tree, "script.fifo"))


def one_start(build, tree, host):
    """Seconds from exec to the main screen, and the boot animation's own length."""
    p = Player(build, tree, host)
    try:
        _, shown = p.wait_log("qn_listview_create vg_listview_all all")
        i, _ = p.wait_log("boot animation: ")
        text = p.lines[i][1]
        anim_ms = int(text.split(" in ")[1].split()[0])
        return shown - p.started, anim_ms / 1000.0
    finally:
        p.quit()
        os.unlink(os.path.join(tree, "script.fifo"))


def startup(build, host, runs, songs=0):
    """Start-up per run on a tree with `songs` songs in its library; with songs, each run is
    paired with one on an empty library in the same round (alternating, the empty one first), and
    the pairs are returned as (songs run, empty run)."""
    with tempfile.TemporaryDirectory(prefix="qn_start_") as base:
        full = os.path.join(base, "full")
        empty = os.path.join(base, "empty")
        os.makedirs(empty)
        stage(empty, 10.0)
        first_start(build, empty, 0)
        if not songs:
            return [one_start(build, empty, host) for _ in range(runs)]
        os.makedirs(full)
        stage(full, 10.0)
        write_library(os.path.join(full, "data", "sys", "Music"), songs)
        first_start(build, full, songs)
        pairs = []
        for _ in range(runs):
            bare = one_start(build, empty, host)
            pairs.append((one_start(build, full, host), bare))
        return pairs


def report_startup(host, results, bare, out):
    for total, anim in results:
        out.write(f"{host:5} start to main screen {total:5.2f} s; animation {anim:5.2f} s; "
                  f"over the animation {total - anim:+5.2f} s; bare SDL window {bare:5.2f} s")
        if host == "sdl":  # the SDL window opens before the animation can start
            out.write(f"; over the window and the animation {total - anim - bare:+5.2f} s")
        out.write("\n")


def report_library_startup(host, songs, pairs, out):
    over = sorted(full[0] - empty[0] for full, empty in pairs)
    for full, empty in pairs:
        out.write(f"{host:5} {songs} songs {full[0]:5.2f} s, empty library {empty[0]:5.2f} s: "
                  f"{full[0] - empty[0]:+5.2f} s\n")
    out.write(f"{host:5} {songs} songs over an empty library: median {over[len(over) // 2]:+5.2f} s"
              f" (from {over[0]:+5.2f} to {over[-1]:+5.2f} s, {len(over)} pairs)\n")


def report(host, rows, out):
    for state, cpu, wakes, per in rows:
        out.write(f"{host:5} {state:10} cpu {cpu:5.2f} %  wake-ups {wakes:6.1f}/s\n")
        for name, (w, c) in sorted(per.items(), key=lambda kv: -kv[1][0]):
            if w >= 0.5 or c >= 0.1:
                out.write(f"        {name:18} {w:7.1f}/s  {c:5.2f} %\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "run"))
    ap.add_argument("--hosts", default="null,sdl")
    ap.add_argument("--seconds", type=float, default=30.0)
    ap.add_argument("--startup", action="store_true")
    ap.add_argument("--songs", type=int, default=0,
                    help="with --startup: a library of this many songs beside an empty one")
    ap.add_argument("--runs", type=int, default=3, help="with --startup: runs (pairs) per host")
    ap.add_argument("--now-playing", action="store_true",
                    help="also measure playback with the now-playing screen shown")
    args = ap.parse_args()
    if not os.path.exists(os.path.join(args.build, "bin", "player")):
        sys.exit(f"no player in {args.build}/bin: build the target 'player' first")
    if args.startup:
        xserver = Xserver() if shutil.which("Xvfb") else None
        try:
            bare = bare_window_s() if xserver else float("nan")
            for host in args.hosts.split(","):
                if host == "sdl" and not xserver:
                    print("sdl: Xvfb missing, skipped")
                    continue
                kind = host if host == "null" else "sdl"
                if args.songs:
                    report_library_startup(host, args.songs,
                                           startup(args.build, kind, args.runs, args.songs),
                                           sys.stdout)
                else:
                    report_startup(host, startup(args.build, kind, args.runs), bare, sys.stdout)
        finally:
            if xserver:
                xserver.close()
        return
    for host in args.hosts.split(","):
        display = None
        if host == "sdl":
            if not shutil.which("xvfb-run"):
                print("sdl: xvfb-run missing, skipped")
                continue
            display = ["xvfb-run", "-a", "-s", "-screen 0 640x640x24"]
        rows = run_host(args.build, host, args.seconds, display, args.now_playing)
        report(host, rows, sys.stdout)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
