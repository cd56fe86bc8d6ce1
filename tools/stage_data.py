#!/usr/bin/env python3
"""Stages the committed data tree into the build folder.

Resources (res/, drive Z: and the files beside it) are written fresh on every run, over the staged
tree: the player keeps its own files there too (the settings record "z:\\user.ini", the resume
file, databases, presets), and those are never touched: a player file staged by an older tree is
dropped from the manifest and left as the player keeps it. A manifest (".staged" at the top of the
staged tree) lists every resource file staging wrote, with a digest of what it wrote, so that
  - a resource whose committed source has gone is removed from the staged tree, and
  - a resource the player changed since it was staged is reported before it is replaced.
The user drives and the simulation answers are copied only where a file is missing, so what the
player wrote between runs is kept. The player runs two folders below the staged tree and finds it
as "../../data". Removing the staged tree (`make clean-data`) starts from a clean slate.

Text resources are authored as UTF-8: a resource file named "<name>.ini.txt" (the localised
texts under res/MIREL/str/<language folder>/, a theme's config.ini.txt) is staged as "<name>.ini"
in UTF-16LE with a byte-order mark, the form the player reads. Every language folder gets the
English file of any text its own folder lacks, so that no lookup of a known key comes back
empty in a language not yet (or not wholly) translated.
"""
import hashlib
import os
import shutil
import sys

RESOURCE_DIRS = ["res"]
# Folders of data/ that are sources of generated resources, not part of the device's tree.
SOURCE_DIRS = ["res-src"]
TEXT_SOURCE_SUFFIX = ".ini.txt"
# The player's own files on drive Z:. Staging never writes, refreshes or removes them, even where
# an older tree (or an older manifest) still has them: the player makes each with its defaults
# when it is missing, and what it saved there survives every staging.
PLAYER_FILES = {os.path.join("res", "MIREL", "user.ini")}
MANIFEST = ".staged"

# The language folders of z:\str\ and the one whose texts stand in for missing translations.
TEXT_ROOT = os.path.join("res", "MIREL", "str")
FALLBACK_LANGUAGE = "english"
LANGUAGE_FOLDERS = ["simplified_chinese", "traditional_chinese", "english", "russian", "korean",
                    "japanese", "german", "italy", "spain", "poland", "french", "thai"]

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


def digest(data):
    return hashlib.sha256(data).hexdigest()


def file_digest(path):
    try:
        with open(path, "rb") as f:
            return digest(f.read())
    except OSError:
        return None


def text_resource(src):
    """The UTF-16LE bytes (with a byte-order mark) of one UTF-8 text source."""
    with open(src, encoding="utf-8-sig") as f:
        return ("\ufeff" + f.read()).encode("utf-16-le")


def resource_files(src_root, rel_dir):
    """Yields (staged relative path, bytes) for every committed resource below rel_dir."""
    for root, dirs, files in os.walk(os.path.join(src_root, rel_dir)):
        dirs.sort()
        for name in sorted(files):
            if name == ".gitkeep":
                continue
            s = os.path.join(root, name)
            rel = os.path.relpath(s, src_root)
            if name.endswith(TEXT_SOURCE_SUFFIX):
                yield rel[: -len(".txt")], text_resource(s)
            else:
                with open(s, "rb") as f:
                    yield rel, f.read()


def with_text_fallbacks(files):
    """The resources of `files`, plus the English text files each language folder lacks."""
    files = list(files)
    present = {rel for rel, _ in files}
    english = os.path.join(TEXT_ROOT, FALLBACK_LANGUAGE)
    fallbacks = [(os.path.basename(rel), data) for rel, data in files
                 if os.path.dirname(rel) == english]
    for rel, data in files:
        yield rel, data
    for language in LANGUAGE_FOLDERS:
        for name, data in fallbacks:
            rel = os.path.join(TEXT_ROOT, language, name)
            if rel not in present:
                yield rel, data


def font_files():
    for name, source in FONTS.items():
        if not os.path.exists(source):
            print("stage_data.py: font %s missing (%s)" % (source, name), file=sys.stderr)
            continue
        with open(source, "rb") as f:
            yield os.path.join(FONTS_DIR, name), f.read()


def read_manifest(dst):
    """{relative path: digest} of what the previous staging wrote."""
    entries = {}
    try:
        with open(os.path.join(dst, MANIFEST), encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if "  " in line:
                    sha, rel = line.split("  ", 1)
                    entries[rel] = sha
    except OSError:
        pass
    return entries


def write_manifest(dst, entries):
    tmp = os.path.join(dst, MANIFEST + ".new")
    with open(tmp, "w", encoding="utf-8") as f:
        for rel in sorted(entries):
            f.write("%s  %s\n" % (entries[rel], rel))
    os.replace(tmp, os.path.join(dst, MANIFEST))


def inside(dst, rel):
    """Whether rel (from the manifest, which a user may edit) names a file below dst."""
    full = os.path.realpath(os.path.join(dst, rel))
    return full.startswith(os.path.realpath(dst) + os.sep)


def write_resource(dst, rel, data, previous):
    target = os.path.join(dst, rel)
    current = file_digest(target)
    new = digest(data)
    if current is not None and rel in previous and current not in (previous[rel], new):
        print("stage_data.py: %s was changed since it was staged; refreshed" % rel,
              file=sys.stderr)
    if current != new:
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
    return new


def remove_resource(dst, rel, sha):
    target = os.path.join(dst, rel)
    if not inside(dst, rel) or not os.path.isfile(target):
        return
    if file_digest(target) != sha:
        print("stage_data.py: %s was changed since it was staged; its source is gone, removed"
              % rel, file=sys.stderr)
    os.remove(target)
    # Folders that held only staged files go with them; the data root itself stays.
    folder = os.path.dirname(target)
    while os.path.realpath(folder) != os.path.realpath(dst):
        try:
            os.rmdir(folder)
        except OSError:
            break
        folder = os.path.dirname(folder)


def stage_resources(src, dst, entries):
    previous = read_manifest(dst)
    written = {}
    sources = [with_text_fallbacks(resource_files(src, d)) for d in entries] + [font_files()]
    for files in sources:
        for rel, data in files:
            if rel in PLAYER_FILES:
                continue
            written[rel] = write_resource(dst, rel, data, previous)
    for rel, sha in previous.items():
        if rel not in written and rel not in PLAYER_FILES:
            remove_resource(dst, rel, sha)
    write_manifest(dst, written)


def copy_missing(src, dst):
    """Copies what is missing of a user drive; files already there are the player's."""
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        target = os.path.join(dst, rel) if rel != "." else dst
        os.makedirs(target, exist_ok=True)
        for name in files:
            d = os.path.join(target, name)
            if name != ".gitkeep" and not os.path.exists(d):
                shutil.copy2(os.path.join(root, name), d)


def main():
    if len(sys.argv) != 3:
        print("usage: stage_data.py SOURCE_DATA_DIR TARGET_DATA_DIR", file=sys.stderr)
        return 2
    src, dst = sys.argv[1], sys.argv[2]
    os.makedirs(dst, exist_ok=True)
    folders = [e for e in sorted(os.listdir(src)) if os.path.isdir(os.path.join(src, e))]
    for entry in folders:
        if entry not in RESOURCE_DIRS and entry not in SOURCE_DIRS:
            copy_missing(os.path.join(src, entry), os.path.join(dst, entry))
    stage_resources(src, dst, [e for e in folders if e in RESOURCE_DIRS])
    return 0


if __name__ == "__main__":
    sys.exit(main())
