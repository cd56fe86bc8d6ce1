#!/usr/bin/env python3
"""Generates the code-page table files of drive Z: ("z:\\unicode\\*.bin").

Every mapping comes from the C library's iconv converters (glibc's gconv modules on Debian),
called in-process through ctypes. The loader accepts a table only at its exact size, so each
table has a fixed number of records; where the published mapping has more or fewer rows than
that, the rule below decides, and the script stops when a count does not come out exactly.

Records are little-endian: two-byte and single-byte tables hold {code u16, UTF-16 u16}, the
four-byte table {code u32 (first byte highest), UTF-16 u16, 0 u16}.

  gb18030_unicode_tbl.bin       GB18030 two-byte grid 81-FE x 40-7E,80-FE: all 23940 codes.
                                Six codes of row FE decode to characters beyond the BMP, which
                                a 16-bit record cannot hold; they keep the private-use values
                                GB18030-2000 gave them (FE51 U+E816 ... FE91 U+E855).
  unicode_gb18030_tbl.bin       the same pairs sorted by UTF-16 value (then code).
  gb18030_unicode_tbldword.bin  GB18030 four-byte codes of the BMP (81308130 to 8431A439) that
                                decode to one BMP character: 39402 codes. The 18 codes whose
                                characters moved to two-byte codes in GB18030-2005 (U+9FB4 and
                                neighbours, U+FE10 to U+FE19) do not decode; the table is padded
                                to 39418 records with sentinels {FFFFFFFF, FFFD, 0} at the end,
                                which sort after every real code and match none.
  big5_unicode_tbl.bin          Big5 as Windows code page 950 (A140-F9FE), without the ETEN
                                extension rows C6A1-C8FE, which the converter sends to the
                                private use area: 13503 codes (the standard's 13461, the euro
                                sign A3E1 and the 41 ETEN characters F9D6-F9FE).
  unicode_big5_tbl.bin          the same pairs sorted by UTF-16 value (then code).
  cp949_to_unicode_tbl.bin      CP949, 8141-FDFE: all 17048 codes.
  cp932_to_unicode_tbl.bin      CP932: the 63 single-byte katakana A1-DF (code = the byte),
                                then the two-byte codes up to FC4B without the user-defined
                                rows F040-F9FC: 63 + 7724 = 7787 records.
  iso_8859_2_unicode_tbl.bin    ISO-8859-2 bytes A1-FF: 95 records.
  iso_8859_5_unicode_tbl.bin    ISO-8859-5 bytes F0-FF: 16 records.
  windows_1258_unicode_tbl.bin  Windows-1258 bytes 80-FF whose character is not the byte's own
                                value: 37 in the converter; 9F (U+0178, a letter Vietnamese
                                text never uses) is left out, so it decodes as itself: 36.

The e-book engine's decoders use tables of their own, compiled in rather than read from drive
Z:; they go to ebook/codec_tables.inc (see `ebook_source` below for their cell rules).

Usage: make_tables.py [--out DIR] [--source FILE] [--check]
  --out DIR      where the files go (default: data/res/MIREL/unicode of this repository)
  --source FILE  where the e-book decoder tables go (default: ebook/codec_tables.inc)
  --check        compare with the files in DIR and FILE instead of writing them; exit 1 on a
                 difference
"""
import argparse
import ctypes
import ctypes.util
import os
import struct
import sys

E2BIG = 7

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [
    ctypes.c_void_p,
    ctypes.POINTER(ctypes.c_char_p),
    ctypes.POINTER(ctypes.c_size_t),
    ctypes.POINTER(ctypes.c_char_p),
    ctypes.POINTER(ctypes.c_size_t),
]
_libc.iconv_close.argtypes = [ctypes.c_void_p]
_FAILED = ctypes.c_size_t(-1).value


class Converter:
    """Decodes byte strings with one iconv converter into UTF-16 units."""

    def __init__(self, charset):
        self.cd = _libc.iconv_open(b"UTF-16LE", charset.encode())
        if self.cd in (None, _FAILED):
            sys.exit("iconv has no converter for %s" % charset)

    def decode(self, data):
        """The UTF-16 units of `data`, or None when it is not one complete valid text."""
        _libc.iconv(self.cd, None, None, None, None)  # back to the initial state
        src = ctypes.create_string_buffer(data, len(data))
        dst = ctypes.create_string_buffer(64)
        ip = ctypes.c_char_p(ctypes.addressof(src))
        op = ctypes.c_char_p(ctypes.addressof(dst))
        il = ctypes.c_size_t(len(data))
        ol = ctypes.c_size_t(64)
        if _libc.iconv(self.cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op),
                       ctypes.byref(ol)) == _FAILED or il.value:
            return None
        # Converters that combine characters (CP1258) hold the last one back until flushed.
        if _libc.iconv(self.cd, None, None, ctypes.byref(op), ctypes.byref(ol)) == _FAILED:
            return None
        raw = dst.raw[: 64 - ol.value]
        return [struct.unpack_from("<H", raw, i)[0] for i in range(0, len(raw), 2)]

    def one_unit(self, data):
        """The single BMP, non-surrogate UTF-16 unit `data` decodes to, or None."""
        units = self.decode(data)
        if not units or len(units) != 1 or 0xD800 <= units[0] <= 0xDFFF:
            return None
        return units[0]


def two_byte(charset, leads, trails, low, high, skip=lambda code: False):
    conv = Converter(charset)
    pairs = []
    for lead in leads:
        for trail in trails:
            code = lead * 256 + trail
            if code < low or code > high or skip(code):
                continue
            unit = conv.one_unit(bytes([lead, trail]))
            if unit is not None:
                pairs.append((code, unit))
    return pairs


def single_byte(charset, values, keep=lambda byte, unit: True):
    conv = Converter(charset)
    pairs = []
    for byte in values:
        unit = conv.one_unit(bytes([byte]))
        if unit is not None and keep(byte, unit):
            pairs.append((byte, unit))
    return pairs


GB_TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFF))
BIG5_TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
ALL_TRAILS = list(range(0x40, 0x100))


# GB18030 codes whose character lies beyond the BMP, with their GB18030-2000 private-use value.
GB18030_BEYOND_BMP = {0xFE51: 0xE816, 0xFE52: 0xE817, 0xFE53: 0xE818,
                      0xFE6C: 0xE831, 0xFE76: 0xE83B, 0xFE91: 0xE855}


def gb18030_pairs():
    pairs = two_byte("GB18030", range(0x81, 0xFF), GB_TRAILS, 0x8140, 0xFEFE)
    return pairs + list(GB18030_BEYOND_BMP.items())


def gb18030_dword_records():
    conv = Converter("GB18030")
    records = []
    for linear in range(39420):  # 81308130 .. 8431A439: every four-byte code of the BMP
        b4 = 0x30 + linear % 10
        b3 = 0x81 + (linear // 10) % 126
        b2 = 0x30 + (linear // 1260) % 10
        b1 = 0x81 + linear // 12600
        unit = conv.one_unit(bytes([b1, b2, b3, b4]))
        if unit is not None:
            records.append(((b1 << 24) | (b2 << 16) | (b3 << 8) | b4, unit))
    while len(records) < 39418:
        records.append((0xFFFFFFFF, 0xFFFD))
    return records


def big5_pairs():
    return two_byte("CP950", range(0xA1, 0xFA), BIG5_TRAILS, 0xA140, 0xF9FE,
                    skip=lambda code: 0xC6A1 <= code <= 0xC8FE)


def cp949_pairs():
    return two_byte("CP949", range(0x81, 0xFE), ALL_TRAILS, 0x8141, 0xFDFE)


def cp932_pairs():
    katakana = single_byte("CP932", range(0xA1, 0xE0))
    leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0xF0)) + list(range(0xFA, 0xFD))
    return katakana + two_byte("CP932", leads, ALL_TRAILS, 0x8140, 0xFC4B)


def iso_8859_2_pairs():
    return single_byte("ISO-8859-2", range(0xA1, 0x100))


def iso_8859_5_pairs():
    return single_byte("ISO-8859-5", range(0xF0, 0x100))


def windows_1258_pairs():
    return single_byte("CP1258", range(0x80, 0x100),
                       keep=lambda byte, unit: unit != byte and byte != 0x9F)


def by_code(pairs):
    return sorted(pairs)


def by_value(pairs):
    return sorted(pairs, key=lambda p: (p[1], p[0]))


def pack16(pairs):
    return b"".join(struct.pack("<HH", c, u) for c, u in pairs)


def pack32(records):
    return b"".join(struct.pack("<IHH", c, u, 0) for c, u in records)


# File name, record count, builder of the file's bytes.
TABLES = [
    ("gb18030_unicode_tbl.bin", 23940, lambda: pack16(by_code(gb18030_pairs()))),
    ("unicode_gb18030_tbl.bin", 23940, lambda: pack16(by_value(gb18030_pairs()))),
    ("gb18030_unicode_tbldword.bin", 39418, lambda: pack32(gb18030_dword_records())),
    ("big5_unicode_tbl.bin", 13503, lambda: pack16(by_code(big5_pairs()))),
    ("unicode_big5_tbl.bin", 13503, lambda: pack16(by_value(big5_pairs()))),
    ("cp949_to_unicode_tbl.bin", 17048, lambda: pack16(by_code(cp949_pairs()))),
    ("cp932_to_unicode_tbl.bin", 7787, lambda: pack16(by_code(cp932_pairs()))),
    ("iso_8859_2_unicode_tbl.bin", 95, lambda: pack16(iso_8859_2_pairs())),
    ("iso_8859_5_unicode_tbl.bin", 16, lambda: pack16(iso_8859_5_pairs())),
    ("windows_1258_unicode_tbl.bin", 36, lambda: pack16(windows_1258_pairs())),
]


# ---------------------------------------------------------------------------------------------
# The e-book decoders' tables.
#
# Single-byte code pages: one 16-bit character for each byte 0x80-0xFF. Double-byte code pages:
# 128 rows (lead byte 0x80-0xFF) of 256 cells (trail byte 0x00-0xFF). A cell holds the code
# page's character for a defined code, the filler for everything else, with these exceptions:
# column 0x00 holds the lead byte's own value; the Shift-JIS rows A1-DF hold the half-width
# katakana of their lead byte (U+FF61 + lead - 0xA1); the Big5 rows 80-9F hold the lead byte's
# value. Private-use characters count as undefined, so they never reach a book's text.
#
# A double-byte table is written as a hex stream of 16-bit words in records
#   cell, count | kind << 14, values...
# kind 0: `count` literal values follow; 1: one value follows, rising by one a cell;
# 2: one value follows, repeated. Cells outside every record hold the filler.

FULLWIDTH_QUESTION = 0xFF1F

# Name, iconv charset, filler for undefined bytes.
EBOOK_SINGLE = [
    ("WINDOWS874", "CP874", FULLWIDTH_QUESTION),
    ("WINDOWS1250", "CP1250", FULLWIDTH_QUESTION),
    ("WINDOWS1251", "CP1251", FULLWIDTH_QUESTION),
    ("WINDOWS1252", "CP1252", FULLWIDTH_QUESTION),
    ("WINDOWS1253", "CP1253", FULLWIDTH_QUESTION),
    ("WINDOWS1254", "CP1254", FULLWIDTH_QUESTION),
    ("WINDOWS1255", "CP1255", ord("?")),
    ("WINDOWS1256", "CP1256", FULLWIDTH_QUESTION),
    ("WINDOWS1257", "CP1257", ord("?")),
    ("WINDOWS1258", "CP1258", ord("?")),
    ("IBM437", "IBM437", FULLWIDTH_QUESTION),
    ("KOI8R", "KOI8-R", FULLWIDTH_QUESTION),
    ("KOI8U", "KOI8-U", FULLWIDTH_QUESTION),
]

# Name, iconv charset, {lead: value of every cell but column 0} for the special rows.
EBOOK_DOUBLE = [
    ("GBK", "CP936", {}),
    ("BIG5", "CP950", {lead: lead for lead in range(0x80, 0xA0)}),
    ("SHIFT_JIS", "CP932", {lead: 0xFF61 + lead - 0xA1 for lead in range(0xA1, 0xE0)}),
    ("KS_C", "CP949", {}),
]


def private_use(unit):
    return 0xE000 <= unit <= 0xF8FF


def ebook_single_table(charset, filler):
    conv = Converter(charset)
    table = []
    for byte in range(0x80, 0x100):
        unit = conv.one_unit(bytes([byte]))
        table.append(filler if unit is None or private_use(unit) else unit)
    return table


def ebook_double_cells(charset, rows):
    """{cell: character} of every cell that does not hold the filler."""
    conv = Converter(charset)
    cells = {}
    for lead in range(0x80, 0x100):
        base = (lead - 0x80) * 256
        cells[base] = lead
        for trail in range(1, 0x100):
            if lead in rows:
                cells[base + trail] = rows[lead]
                continue
            unit = conv.one_unit(bytes([lead, trail]))
            if unit is not None and not private_use(unit):
                cells[base + trail] = unit
    return cells


def ebook_run(cells, keys, i):
    """(kind, length) of the longest rising (1) or repeated (2) run of cells from keys[i]."""
    best = (0, 1)
    for kind, step in ((1, 1), (2, 0)):
        j = i
        while (j + 1 < len(keys) and keys[j + 1] == keys[j] + 1
               and cells[keys[j + 1]] == cells[keys[j]] + step and j + 1 - i < 0x3FFF):
            j += 1
        if j + 1 - i > best[1]:
            best = (kind, j + 1 - i)
    return best


def ebook_double_stream(cells):
    """The record stream of a double-byte table; runs of three cells or more get a record."""
    words = []
    keys = sorted(cells)
    i = 0
    while i < len(keys):
        kind, length = ebook_run(cells, keys, i)
        if length >= 3:
            words += [keys[i], length | kind << 14, cells[keys[i]]]
            i += length
            continue
        j = i + 1  # a literal record runs over adjacent cells up to the next run
        while (j < len(keys) and keys[j] == keys[j - 1] + 1 and j - i < 0x3FFF
               and ebook_run(cells, keys, j)[1] < 3):
            j += 1
        words += [keys[i], j - i] + [cells[k] for k in keys[i:j]]
        i = j
    return words


def ebook_source():
    out = ["// Generated by tools/codepages/make_tables.py from the C library's iconv converters;",
           "// do not edit. The rules of every table are in the generator's comments.",
           "// clang-format off",
           ""]
    for name, charset, filler in EBOOK_SINGLE:
        table = ebook_single_table(charset, filler)
        out.append("constexpr char16_t kSingle%s[128] = {" % name)
        for row in range(0, 128, 12):
            out.append("    " + " ".join("0x%04X," % u for u in table[row:row + 12]))
        out.append("};")
    for name, charset, rows in EBOOK_DOUBLE:
        words = ebook_double_stream(ebook_double_cells(charset, rows))
        text = "".join("%04X" % w for w in words)
        out.append("")
        out.append("constexpr const char kDouble%s[] =" % name)
        for start in range(0, len(text), 96):
            out.append('    "%s"' % text[start:start + 96])
        out[-1] += ";"
    out.append("")
    return "\n".join(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.join(here, "..", "..", "data", "res", "MIREL", "unicode")
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=default_out)
    parser.add_argument("--source",
                        default=os.path.join(here, "..", "..", "ebook", "codec_tables.inc"))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    differ = False
    for name, records, build in TABLES:
        data = build()
        record_size = 8 if name.endswith("tbldword.bin") else 4
        if len(data) != records * record_size:
            sys.exit("%s: %d records, %d wanted" % (name, len(data) // record_size, records))
        path = os.path.join(args.out, name)
        if args.check:
            with open(path, "rb") as f:
                same = f.read() == data
            print("%-30s %s" % (name, "same" if same else "DIFFERS"))
            differ |= not same
        else:
            with open(path, "wb") as f:
                f.write(data)
            print("%-30s %7d bytes" % (name, len(data)))
    source = ebook_source()
    if args.check:
        with open(args.source, encoding="ascii") as f:
            same = f.read() == source
        print("%-30s %s" % (os.path.basename(args.source), "same" if same else "DIFFERS"))
        differ |= not same
    else:
        with open(args.source, "w", encoding="ascii") as f:
            f.write(source)
        print("%-30s %7d bytes" % (os.path.basename(args.source), len(source)))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
