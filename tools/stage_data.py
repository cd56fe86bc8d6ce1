#!/usr/bin/env python3
"""Stages the committed data tree into the build folder.

Resources (drive Z:) are refreshed on every run; the user drives and the simulation answers are
copied only where a file is missing, so what the player wrote between runs is kept. The player
runs two folders below the staged tree and finds it as "../../data".
"""
import os
import shutil
import sys

RESOURCE_DIRS = ["res"]


def copy_tree(src, dst, overwrite):
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        target = os.path.join(dst, rel) if rel != "." else dst
        os.makedirs(target, exist_ok=True)
        for name in files:
            if name == ".gitkeep":
                continue
            s = os.path.join(root, name)
            d = os.path.join(target, name)
            if overwrite or not os.path.exists(d):
                shutil.copy2(s, d)


def main():
    if len(sys.argv) != 3:
        print("usage: stage_data.py SOURCE_DATA_DIR TARGET_DATA_DIR", file=sys.stderr)
        return 2
    src, dst = sys.argv[1], sys.argv[2]
    os.makedirs(dst, exist_ok=True)
    for entry in sorted(os.listdir(src)):
        s = os.path.join(src, entry)
        if not os.path.isdir(s):
            continue
        d = os.path.join(dst, entry)
        if entry in RESOURCE_DIRS:
            if os.path.isdir(d):
                shutil.rmtree(d)
            copy_tree(s, d, overwrite=True)
        else:
            copy_tree(s, d, overwrite=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
