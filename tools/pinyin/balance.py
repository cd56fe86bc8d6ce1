#!/usr/bin/env python3
"""Proposes the pinyin correction list: which attested reading each ideograph is placed by, so
that every index letter holds exactly its count of ideographs and every anchor falls on its rank.

Each letter is cut at its anchors into segments whose sizes are fixed; every reading an
ideograph has in the Unihan data puts it into one segment. A min-cost flow sends each ideograph
to one segment, filling every segment exactly. Staying on the first reading costs nothing;
another reading of the same initial letter costs little, one of another letter more, and
any move of a common (GB2312) ideograph far more, so those keep their usual reading wherever the
counts allow.

Entries of the current list whose note does not start with "balance" are reviewed decisions
(hand readings, fixed ranks, anchor readings) and are kept as they are; the "balance" entries
are proposed afresh. Writes the proposal to the given file (default: stdout).

    balance.py [--corrections FILE] [--out FILE] [--unihan DIR]
"""
import argparse
import os
import sys

import anchors
import order
import unihan
from mincostflow import MinCostFlow
from order import Correction

HERE = os.path.dirname(os.path.abspath(__file__))
AUTO = "balance"

HEADER = """\
# Pinyin order corrections: reviewed choices the generator applies to Debian's Unihan data.
# One entry a line:  code point, ideograph, value, source, note.
#   value  a reading as syllable + tone (1-4, 5 neutral; u with diaeresis written v), or
#          #rank for an ideograph pinned to a rank
#   source the Unihan field that attests the reading (kMandarin, kHanyuPinyin, kXHC1983,
#          kTGHZ2013); "hand" for an ideograph without any reading in the data; "rank" for a pin
# Entries whose note starts with "balance" are proposed by balance.py and refreshed when it
# runs again; every other entry is a decision made by hand and kept by the balancer.
"""

SAME_LETTER = 2
OTHER_LETTER = 10
COMMON_SAME_LETTER = 40
COMMON_OTHER_LETTER = 1000
SOURCE_COST = {"kMandarin": 0, "kXHC1983": 1, "kTGHZ2013": 1, "kHanyuPinyin": 3}


def best_source(ideo, reading):
    return min(ideo.sources_of(reading), key=lambda s: SOURCE_COST[s])


def reading_cost(ideo, reading):
    main = ideo.main_reading()
    if reading == main:
        return 0
    same = reading.letter == main.letter
    if ideo.gb2312:
        base = COMMON_SAME_LETTER if same else COMMON_OTHER_LETTER
    else:
        base = SAME_LETTER if same else OTHER_LETTER
    # A second kMandarin reading is in current use; the modern dictionaries come next; a
    # reading only the large historical dictionary gives is the last resort.
    return base + SOURCE_COST[best_source(ideo, reading)]


class Segments:
    """The segments of every letter between its anchors that sort naturally."""

    def __init__(self, table, corrections):
        pinned = {c.rank for c in corrections.values() if c.rank is not None}
        self.bins = []  # (letter, low key or None, high key or None, capacity)
        self.by_letter = {}
        for letter, first, last, _, _ in anchors.LETTERS:
            natural = []
            for rank, cp in sorted(anchors.all_fixed().items()):
                if first <= rank <= last and rank not in pinned:
                    reading = anchor_reading(table, corrections, cp, letter)
                    natural.append((rank, order.sort_key(
                        reading, table[cp - unihan.FIRST].strokes, cp)))
            for (r1, k1), (r2, k2) in zip(natural, natural[1:]):
                if not k1 < k2:
                    raise unihan.DataError(f"anchors at ranks {r1} and {r2} sort the other way")
            edges = [(first - 1, None)] + natural + [(last + 1, None)]
            self.by_letter[letter] = []
            for (r1, k1), (r2, k2) in zip(edges, edges[1:]):
                capacity = sum(1 for r in range(r1 + 1, r2) if r not in pinned)
                self.by_letter[letter].append(len(self.bins))
                self.bins.append((letter, k1, k2, capacity))

    def bin_of(self, reading, strokes, cp):
        key = order.sort_key(reading, strokes, cp)
        for b in self.by_letter.get(reading.letter, ()):
            _, low, high, _ = self.bins[b]
            if (low is None or low < key) and (high is None or key < high):
                return b
        return None


def anchor_reading(table, corrections, cp, letter):
    c = corrections.get(cp)
    if c is not None and c.reading is not None:
        return c.reading
    for reading in table[cp - unihan.FIRST].attested():
        if reading.letter == letter:
            return reading
    raise unihan.DataError(f"anchor U+{cp:04X} has no reading of {letter}: pin it to its rank")


def balance(table, corrections):
    kept = {cp: c for cp, c in corrections.items() if not c.note.startswith(AUTO)}
    segments = Segments(table, kept)
    anchor_cps = {cp for rank, cp in anchors.all_fixed().items()}
    proposals = dict(kept)

    # Anchors that sort naturally but are not read by their first reading.
    for rank, cp in sorted(anchors.all_fixed().items()):
        if cp in kept:
            continue
        letter = anchors.letter_of_rank(rank)
        reading = anchor_reading(table, kept, cp, letter)
        ideo = table[cp - unihan.FIRST]
        if reading != ideo.main_reading():
            proposals[cp] = Correction(cp, reading, source=best_source(ideo, reading),
                                       note=f"{AUTO}: anchor of rank {rank}")

    # Options per free ideograph: (bin, cost, reading), cheapest per bin.
    groups = {}
    for ideo in table:
        if ideo.cp in anchor_cps:
            continue
        c = kept.get(ideo.cp)
        if c is not None and c.rank is not None:
            continue
        options = {}
        candidates = [c.reading] if c is not None else ideo.attested()
        for reading in candidates:
            b = segments.bin_of(reading, ideo.strokes, ideo.cp)
            if b is None:
                continue
            cost = 0 if c is not None else reading_cost(ideo, reading)
            if b not in options or cost < options[b][0]:
                options[b] = (cost, reading)
        if not candidates:
            raise unihan.DataError(f"U+{ideo.cp:04X} has no reading; give it one by hand")
        if not options:
            raise unihan.DataError(f"U+{ideo.cp:04X} {candidates} fits no segment")
        key = tuple(sorted((b, cost) for b, (cost, _) in options.items()))
        groups.setdefault(key, []).append((ideo, options))

    keys = sorted(groups)
    nbins = len(segments.bins)
    source, sink = 0, 1
    flow = MinCostFlow(2 + nbins + len(keys))
    for b, (_, _, _, capacity) in enumerate(segments.bins):
        flow.add_edge(2 + b, sink, capacity, 0)
    handles = []
    for g, key in enumerate(keys):
        node = 2 + nbins + g
        flow.add_edge(source, node, len(groups[key]), 0)
        handles.append([(b, flow.add_edge(node, 2 + b, len(groups[key]), cost))
                        for b, cost in key])
    sent, total_cost = flow.solve(source, sink)
    needed = sum(cap for _, _, _, cap in segments.bins)
    if sent != needed:
        report_shortfall(segments, flow)
        raise unihan.DataError(f"only {sent} of {needed} ideographs can be placed")

    for g, key in enumerate(keys):
        # Ideographs of one group are interchangeable; lower code points take cheaper bins.
        slots = []
        for (b, h), _ in sorted(zip(handles[g], key), key=lambda x: (x[1][1], x[0][0])):
            slots += [b] * flow.flow_on(h)
        for (ideo, options), b in zip(sorted(groups[key], key=lambda x: x[0].cp), slots):
            reading = options[b][1]
            if ideo.cp in kept or reading == ideo.main_reading():
                continue
            main = ideo.main_reading()
            why = (f"order within {main.letter}" if main.letter == reading.letter
                   else f"count: {main.letter} to {reading.letter}")
            common = ", common" if ideo.gb2312 else ""
            proposals[ideo.cp] = Correction(
                ideo.cp, reading, source=best_source(ideo, reading),
                note=f"{AUTO}: {why}; usually {main!r}{common}")
    return proposals, total_cost


def report_shortfall(segments, flow):
    for b, (letter, low, high, capacity) in enumerate(segments.bins):
        got = sum(capacity - e[1] for e in flow.graph[2 + b] if e[0] == 1)
        if got != capacity:
            print(f"segment {letter} {low} .. {high}: {got} of {capacity}", file=sys.stderr)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--corrections", default=os.path.join(HERE, "corrections.txt"))
    ap.add_argument("--out")
    ap.add_argument("--unihan", default=unihan.DATA_DIR)
    args = ap.parse_args()
    try:
        table = unihan.load(args.unihan)
        corrections = {}
        if os.path.exists(args.corrections):
            with open(args.corrections, encoding="utf-8") as f:
                corrections = order.parse_corrections(f.read())
        proposals, cost = balance(table, corrections)
        built, readings = order.build(table, proposals)
        errors = order.validate(built, readings)
    except unihan.DataError as e:
        print(f"balance: {e}", file=sys.stderr)
        return 1
    text = HEADER + "".join(proposals[cp].format() + "\n" for cp in sorted(proposals))
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    moved = sum(1 for c in proposals.values() if c.note.startswith(AUTO))
    common = sum(1 for c in proposals.values()
                 if c.reading is not None and table[c.cp - unihan.FIRST].gb2312)
    print(f"balance: {len(proposals)} entries ({moved} proposed, {common} on common "
          f"ideographs), cost {cost}", file=sys.stderr)
    for e in errors:
        print(f"balance: {e}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
