#!/usr/bin/env python3
"""Stages the committed data tree into the build folder.

Resources (drive Z:) are refreshed on every run; the user drives and the simulation answers are
copied only where a file is missing, so what the player wrote between runs is kept. The player
runs two folders below the staged tree and finds it as "../../data".

Text resources are authored as UTF-8: a resource file named "<name>.ini.txt" (the localised
texts under res/MIREL/str/<language folder>/, a theme's config.ini.txt) is staged as "<name>.ini"
in UTF-16LE with a byte-order mark, the form the player reads.
"""
import os
import shutil
import sys

RESOURCE_DIRS = ["res"]
TEXT_SOURCE_SUFFIX = ".ini.txt"

# The built-in faces of drive Z: (z:\fonts\), copied from Debian's font packages under the
# names the player opens (none is committed). msyh.ttf is a TrueType collection whose first face
# is the proportional one, the face the player opens.
FONTS_DIR = os.path.join("res", "MIREL", "fonts")
FONTS = {
    "default.ttf": "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",  # Latin, Cyrillic
    "msyh.ttf": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",  # CJK
    "Korean.ttf": "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",  # Hangul
    "Thai.ttf": "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",  # Thai
}


def stage_fonts(dst):
    target = os.path.join(dst, FONTS_DIR)
    os.makedirs(target, exist_ok=True)
    for name, source in FONTS.items():
        if os.path.exists(source):
            shutil.copyfile(source, os.path.join(target, name))
        else:
            print("stage_data.py: font %s missing (%s)" % (source, name), file=sys.stderr)


def stage_text(src, dst_dir, name):
    """Converts one UTF-8 text source into the UTF-16LE file beside where it is staged."""
    with open(src, encoding="utf-8-sig") as f:
        text = f.read()
    target = os.path.join(dst_dir, name[: -len(".txt")])
    with open(target, "wb") as f:
        f.write(("\ufeff" + text).encode("utf-16-le"))


def copy_tree(src, dst, overwrite):
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        target = os.path.join(dst, rel) if rel != "." else dst
        os.makedirs(target, exist_ok=True)
        for name in files:
            if name == ".gitkeep":
                continue
            s = os.path.join(root, name)
            if overwrite and name.endswith(TEXT_SOURCE_SUFFIX):
                stage_text(s, target, name)
                continue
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
    stage_fonts(dst)
    return 0


if __name__ == "__main__":
    sys.exit(main())
