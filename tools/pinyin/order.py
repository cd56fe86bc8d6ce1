"""Builds the pinyin order of the 20,902 ideographs from their readings and the reviewed
correction list, and checks it against every anchor.

The order runs by reading (syllable alphabetically, ü written v so lü and nü follow lu and nu,
then tone 1, 2, 3, 4, neutral), then stroke count, then code point. Each ideograph is placed by
one reading: its correction if it has one, else its first attested reading (kMandarin first).
A correction may instead pin an ideograph to a rank; pinned ideographs take their ranks and the
sorted ones fill the remaining ranks in order.
"""
import anchors
import unihan
from unihan import DataError, Reading

HAND = "hand"  # a reading set by hand for an ideograph that has none in the data
RANK = "rank"  # a fixed rank


class Correction:
    __slots__ = ("cp", "reading", "rank", "source", "note")

    def __init__(self, cp, reading=None, rank=None, source="", note=""):
        self.cp = cp
        self.reading = reading
        self.rank = rank
        self.source = source
        self.note = note

    def format(self):
        value = f"#{self.rank}" if self.rank is not None else repr(self.reading)
        return f"U+{self.cp:04X}  {chr(self.cp)}  {value:<7} {self.source:<13} {self.note}".rstrip()


def parse_corrections(text):
    """Parses the correction list: one entry a line, '#' starts a comment line.

        U+XXXX  <ideograph>  <reading, e.g. lve4 | #rank>  <source>  <note>
    """
    out = {}
    for n, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        parts = line.split(None, 4)
        if len(parts) < 4 or not parts[0].startswith("U+"):
            raise DataError(f"corrections line {n}: expected code point, ideograph, value, source")
        cp = int(parts[0][2:], 16)
        if not unihan.FIRST <= cp <= unihan.LAST:
            raise DataError(f"corrections line {n}: U+{cp:04X} is outside the table")
        if parts[1] != chr(cp):
            raise DataError(f"corrections line {n}: {parts[1]} is not U+{cp:04X}")
        if cp in out:
            raise DataError(f"corrections line {n}: U+{cp:04X} listed twice")
        note = parts[4] if len(parts) > 4 else ""
        if parts[2].startswith("#"):
            if parts[3] != RANK:
                raise DataError(f"corrections line {n}: a fixed rank has the source '{RANK}'")
            out[cp] = Correction(cp, rank=int(parts[2][1:]), source=RANK, note=note)
        else:
            out[cp] = Correction(cp, reading=Reading.parse_numbered(parts[2]), source=parts[3],
                                 note=note)
    return out


def check_corrections(table, corrections):
    """Every reading must be attested by the source it names, and set by hand only where the
    data has none; fixed ranks must be distinct and in range."""
    ranks = {}
    for c in corrections.values():
        ideo = table[c.cp - unihan.FIRST]
        if c.rank is not None:
            if not 0 <= c.rank < anchors.TOTAL:
                raise DataError(f"U+{c.cp:04X}: rank {c.rank} out of range")
            if c.rank in ranks:
                raise DataError(f"rank {c.rank} fixed for U+{ranks[c.rank]:04X} and U+{c.cp:04X}")
            ranks[c.rank] = c.cp
        elif c.source == HAND:
            if ideo.attested():
                raise DataError(f"U+{c.cp:04X} has readings in the data; name their source")
        elif c.source not in unihan.SOURCES:
            raise DataError(f"U+{c.cp:04X}: unknown source '{c.source}'")
        elif c.reading not in ideo.readings.get(c.source, ()):
            raise DataError(f"U+{c.cp:04X}: {c.reading!r} is not in {c.source}")


def sort_key(reading, strokes, cp):
    return (reading.syllable, reading.tone, strokes, cp)


def chosen_readings(table, corrections):
    """The reading each unpinned ideograph is placed by."""
    out = {}
    for ideo in table:
        c = corrections.get(ideo.cp)
        if c is not None and c.rank is not None:
            continue
        reading = c.reading if c is not None else ideo.main_reading()
        if reading is None:
            raise DataError(f"U+{ideo.cp:04X} has no reading; give it one by hand")
        out[ideo.cp] = reading
    return out


def build(table, corrections):
    """Returns the order: list of code points, index = rank."""
    check_corrections(table, corrections)
    readings = chosen_readings(table, corrections)
    pinned = {c.rank: c.cp for c in corrections.values() if c.rank is not None}
    sorted_cps = sorted(readings, key=lambda cp: sort_key(
        readings[cp], table[cp - unihan.FIRST].strokes, cp))
    order = []
    it = iter(sorted_cps)
    for rank in range(anchors.TOTAL):
        order.append(pinned[rank] if rank in pinned else next(it))
    return order, readings


def validate(order, readings):
    """Returns the list of failures (empty when the order keeps every rule and anchor)."""
    errors = []
    if sorted(order) != list(range(unihan.FIRST, unihan.LAST + 1)):
        errors.append("the order is not a permutation of U+4E00..U+9FA5")
    for rank, cp in sorted(anchors.all_fixed().items()):
        if order[rank] != cp:
            errors.append(f"rank {rank} holds U+{order[rank]:04X}, not U+{cp:04X}")
    for rank, cp in enumerate(order):
        reading = readings.get(cp)
        letter = anchors.letter_of_rank(rank)
        if reading is not None and reading.letter != letter:
            errors.append(f"rank {rank} (U+{cp:04X}, {reading!r}) lies in the range of {letter}")
    return errors
