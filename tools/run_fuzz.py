#!/usr/bin/env python3
"""Runs every libFuzzer target of a fuzz build briefly, each on a scratch copy of its committed
corpus (tests/fuzz/corpus/<name> for qn_<name>_fuzz, with tests/fuzz/<name>.dict when there is
one), and prints one line per target: executions, coverage and features at the end of the run.
Exits non-zero when a target finds a fault (its report stays in the work folder).

    run_fuzz.py BIN_DIR SOURCE_DIR WORK_DIR SECONDS [--jobs N] [TARGET ...]

--jobs runs that many targets at once (default 1); naming targets (qn_<name>_fuzz) runs only
those.
"""
import argparse
import concurrent.futures
import pathlib
import re
import shutil
import subprocess
import sys


def run_one(target: pathlib.Path, source: pathlib.Path, work: pathlib.Path, seconds: int):
    name = target.name[len("qn_"):-len("_fuzz")]
    corpus = work / name
    shutil.rmtree(corpus, ignore_errors=True)
    seeds = source / "tests/fuzz/corpus" / name
    if seeds.is_dir():
        shutil.copytree(seeds, corpus)
    else:
        corpus.mkdir(parents=True)
    args = [str(target), f"-max_total_time={seconds}", "-close_fd_mask=1", "-rss_limit_mb=4096",
            f"-artifact_prefix={work}/{name}-"]
    dictionary = source / "tests/fuzz" / f"{name}.dict"
    if dictionary.is_file():
        args.append(f"-dict={dictionary}")
    args.append(str(corpus))
    run = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                         errors="replace", check=False)
    log = run.stderr
    (work / f"{name}.log").write_text(log)
    done = re.findall(r"#(\d+)\s+DONE\s+cov: (\d+) ft: (\d+)", log)
    stats = (f"{done[-1][0]} executions, cov {done[-1][1]}, ft {done[-1][2]}" if done
             else "no summary")
    status = "ok" if run.returncode == 0 else f"FAULT (exit {run.returncode})"
    return target.name, status, stats, run.returncode == 0


def main() -> int:
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("bin_dir", type=pathlib.Path)
    parser.add_argument("source", type=pathlib.Path)
    parser.add_argument("work", type=pathlib.Path)
    parser.add_argument("seconds", type=int)
    parser.add_argument("targets", nargs="*")
    parser.add_argument("--jobs", type=int, default=1)
    options = parser.parse_args()
    targets = sorted(options.bin_dir.glob("qn_*_fuzz"))
    if options.targets:
        targets = [t for t in targets if t.name in options.targets]
    if not targets:
        print(f"no fuzz targets in {options.bin_dir}")
        return 1
    options.work.mkdir(parents=True, exist_ok=True)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        runs = [pool.submit(run_one, t, options.source, options.work, options.seconds)
                for t in targets]
        for future in concurrent.futures.as_completed(runs):
            name, status, stats, ok = future.result()
            print(f"{name:32} {status:16} {stats}", flush=True)
            if not ok:
                failed.append(name)
    if failed:
        print("faults found by: " + ", ".join(sorted(failed)) +
              f" (logs and inputs in {options.work})")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
