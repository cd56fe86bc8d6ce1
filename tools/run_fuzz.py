#!/usr/bin/env python3
"""Runs every libFuzzer target of a fuzz build briefly, each on a scratch copy of its committed
corpus (tests/fuzz/corpus/<name> for qn_<name>_fuzz, with tests/fuzz/<name>.dict when there is
one), and prints one line per target: executions, coverage and features at the end of the run.
Exits non-zero when a target finds a fault (its report stays in the work folder).

    run_fuzz.py BIN_DIR SOURCE_DIR WORK_DIR SECONDS
"""
import pathlib
import re
import shutil
import subprocess
import sys


def main() -> int:
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    bin_dir, source, work, seconds = (pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]),
                                      pathlib.Path(sys.argv[3]), int(sys.argv[4]))
    targets = sorted(bin_dir.glob("qn_*_fuzz"))
    if not targets:
        print(f"no fuzz targets in {bin_dir}")
        return 1
    failed = []
    for target in targets:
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
        print(f"{target.name:32} {status:16} {stats}", flush=True)
        if run.returncode != 0:
            failed.append(target.name)
    if failed:
        print("faults found by: " + ", ".join(failed) + f" (logs and inputs in {work})")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
