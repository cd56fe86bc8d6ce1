"""Writes a generator's own keys into a shared text source ("<key>text</key>", one a line):
a key already there keeps its line, with its text replaced; a new key goes at the end; every
other line stays as it is. Running the generators in any order so leaves the same file."""
import os
import re

_KEY = re.compile(r"<([^>/]+)>")


def put_texts(path, entries):
    """`entries`: (key, text) pairs in the order new keys are added."""
    lines = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    texts = dict(entries)
    placed = set()
    for i, line in enumerate(lines):
        m = _KEY.match(line)
        if m and m.group(1) in texts:
            key = m.group(1)
            lines[i] = "<%s>%s</%s>" % (key, texts[key], key)
            placed.add(key)
    lines += ["<%s>%s</%s>" % (key, text, key) for key, text in entries if key not in placed]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
