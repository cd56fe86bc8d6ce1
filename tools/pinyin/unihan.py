"""Reads the readings, stroke counts and GB2312 membership of the ideographs U+4E00..U+9FA5
from Debian's Unihan data (package unicode-data) for the pinyin order generator and balancer.

The data is read as Debian ships it (bzip2-compressed text files, or the upstream Unihan.zip),
and only the Unicode version the committed order was built from is accepted: another version
may move readings, which would silently change the generated table.
"""
import bz2
import glob
import os
import unicodedata
import zipfile

FIRST = 0x4E00
LAST = 0x9FA5
COUNT = LAST - FIRST + 1

UNICODE_VERSION = "15.0.0"
DATA_DIR = "/usr/share/unicode"

# Reading sources, in the order of preference when several give the same syllable.
SOURCES = ("kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013")
WANTED = set(SOURCES) | {"kTotalStrokes", "kGB0"}

TONE_MARKS = {"\u0304": 1, "\u0301": 2, "\u030c": 3, "\u0300": 4}


class DataError(Exception):
    pass


class Reading:
    """One pronunciation: the syllable in ASCII (ü written v) and the tone 1..5 (5 neutral)."""

    __slots__ = ("syllable", "tone")

    def __init__(self, syllable, tone):
        self.syllable = syllable
        self.tone = tone

    def __eq__(self, other):
        return (self.syllable, self.tone) == (other.syllable, other.tone)

    def __hash__(self):
        return hash((self.syllable, self.tone))

    def __repr__(self):
        return f"{self.syllable}{self.tone}"

    @property
    def letter(self):
        return self.syllable[0].upper()

    @staticmethod
    def parse_numbered(text):
        """Parses the form used in the correction list: syllable then tone digit, e.g. lve4."""
        if len(text) < 2 or text[-1] not in "12345" or not text[:-1].isalpha():
            raise DataError(f"bad reading '{text}'")
        return Reading(text[:-1].lower(), int(text[-1]))


def parse_marked(text):
    """Turns a reading with tone marks (zhōng, lǜ, ḿ) into a Reading."""
    tone = 5
    letters = []
    for ch in unicodedata.normalize("NFD", text.strip()):
        if ch in TONE_MARKS:
            tone = TONE_MARKS[ch]
        elif ch == "\u0308":
            if not letters or letters[-1] != "u":
                raise DataError(f"diaeresis off u in '{text}'")
            letters[-1] = "v"
        elif ch == "\u0302":
            pass  # ê reads as e for ordering
        elif "a" <= ch <= "z":
            letters.append(ch)
        else:
            raise DataError(f"unexpected character {ch!r} in reading '{text}'")
    if not letters:
        raise DataError(f"empty reading '{text}'")
    return Reading("".join(letters), tone)


def readings_of_field(field, value):
    """Every reading a field value attests, in the order it gives them."""
    if field == "kMandarin":
        return [parse_marked(v) for v in value.split()]
    out = []
    for entry in value.split():
        # "location:reading[,reading...]"; kHanyuPinyin lists several locations before one colon.
        _, _, readings = entry.partition(":")
        out.extend(parse_marked(r) for r in readings.split(","))
    return out


class Ideograph:
    __slots__ = ("cp", "strokes", "gb2312", "readings")

    def __init__(self, cp):
        self.cp = cp
        self.strokes = None
        self.gb2312 = False
        # source name -> list of readings in the source's own order
        self.readings = {}

    def attested(self):
        """Distinct readings in preference order: kMandarin first, then the dictionaries."""
        seen = []
        for src in SOURCES:
            for r in self.readings.get(src, ()):
                if r not in seen:
                    seen.append(r)
        return seen

    def sources_of(self, reading):
        return [s for s in SOURCES if reading in self.readings.get(s, ())]

    def main_reading(self):
        seen = self.attested()
        return seen[0] if seen else None


def _open_texts(data_dir):
    """Yields (name, text) for every Unihan file, from the .bz2 files or a Unihan.zip."""
    files = sorted(glob.glob(os.path.join(data_dir, "Unihan_*.txt.bz2")))
    if files:
        for f in files:
            with bz2.open(f, "rt", encoding="utf-8") as fh:
                yield os.path.basename(f), fh.read()
        return
    zips = sorted(glob.glob(os.path.join(data_dir, "Unihan*.zip")))
    if not zips:
        raise DataError(f"no Unihan data in {data_dir} (install package unicode-data)")
    with zipfile.ZipFile(zips[0]) as z:
        for name in sorted(z.namelist()):
            if name.endswith(".txt"):
                yield name, z.read(name).decode("utf-8")


def _check_version(name, text):
    for line in text.splitlines()[:12]:
        if line.startswith("# Unicode version:"):
            version = line.split(":", 1)[1].strip()
            if version != UNICODE_VERSION:
                raise DataError(f"{name} is Unicode {version}; the order is built from "
                                f"{UNICODE_VERSION}")
            return
    raise DataError(f"{name} states no Unicode version")


def load(data_dir=DATA_DIR):
    """Returns the list of 20,902 Ideograph records, index = code point - 0x4E00."""
    table = [Ideograph(FIRST + i) for i in range(COUNT)]
    for name, text in _open_texts(data_dir):
        _check_version(name, text)
        for line in text.splitlines():
            if not line.startswith("U+"):
                continue
            code, field, value = line.split("\t", 2)
            if field not in WANTED:
                continue
            cp = int(code[2:], 16)
            if not FIRST <= cp <= LAST:
                continue
            ideo = table[cp - FIRST]
            if field == "kTotalStrokes":
                ideo.strokes = int(value.split()[0])  # the first count is the simplified form's
            elif field == "kGB0":
                ideo.gb2312 = True
            else:
                ideo.readings[field] = readings_of_field(field, value)
    missing = [i.cp for i in table if i.strokes is None]
    if missing:
        raise DataError(f"{len(missing)} ideographs without a stroke count, e.g. U+{missing[0]:04X}")
    return table
