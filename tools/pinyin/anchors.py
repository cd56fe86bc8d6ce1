"""The fixed points of the pinyin order: the ranks of single ideographs and, per index letter,
the rank range with its first and last ideograph. The player's index letters are cut at these
ranges, so any order the generator writes must keep every one of them.
"""

# rank -> code point
FIXED_RANKS = {
    0: 0x5416,
    1: 0x963F,
    2: 0x554A,
    3: 0x9515,
    4: 0x9312,
    17732: 0x4E00,
    18848: 0x9FA5,
    20069: 0x4E2D,
    20901: 0x9D91,
}

# letter, first rank, last rank, first ideograph, last ideograph
LETTERS = [
    ("A", 0, 185, 0x5416, 0x9A41),
    ("B", 186, 1065, 0x516B, 0x7C3F),
    ("C", 1066, 2367, 0x6503, 0x932F),
    ("D", 2368, 3350, 0x5491, 0x9D7D),
    ("E", 3351, 3525, 0x59B8, 0x6A32),
    ("F", 3526, 4148, 0x53D1, 0x88B1),
    ("G", 4149, 4981, 0x65EE, 0x8142),
    ("H", 4982, 6019, 0x54C8, 0x9743),
    ("J", 6020, 7652, 0x4E0C, 0x651F),
    ("K", 7653, 8215, 0x5494, 0x9B20),
    ("L", 8216, 9779, 0x5783, 0x92E2),
    ("M", 9780, 10581, 0x5988, 0x97AA),
    ("N", 10582, 11043, 0x4E78, 0x6712),
    ("O", 11044, 11077, 0x5662, 0x616A),
    ("P", 11078, 11678, 0x5E0A, 0x66DD),
    ("Q", 11679, 12690, 0x4E03, 0x7FA4),
    ("R", 12691, 13009, 0x5184, 0x9DB8),
    ("S", 13010, 14305, 0x4EE8, 0x8736),
    ("T", 14306, 15189, 0x4ED6, 0x7C5C),
    ("W", 15190, 15809, 0x5C72, 0x9DA9),
    ("X", 15810, 17128, 0x5915, 0x9442),
    ("Y", 17129, 19123, 0x4E2B, 0x97FB),
    ("Z", 19124, 20901, 0x5E00, 0x9D91),
]

TOTAL = 20902


def letter_counts():
    return {l: last - first + 1 for l, first, last, _, _ in LETTERS}


def letter_of_rank(rank):
    for letter, first, last, _, _ in LETTERS:
        if first <= rank <= last:
            return letter
    return None


def all_fixed():
    """Every (rank, code point) the order must hold: single ranks and letter edges."""
    fixed = dict(FIXED_RANKS)
    for _, first, last, cp_first, cp_last in LETTERS:
        for rank, cp in ((first, cp_first), (last, cp_last)):
            if fixed.get(rank, cp) != cp:
                raise ValueError(f"rank {rank} anchored twice")
            fixed[rank] = cp
    return fixed


def _self_check():
    assert LETTERS[0][1] == 0 and LETTERS[-1][2] == TOTAL - 1
    for (_, _, last, _, _), (_, first, _, _, _) in zip(LETTERS, LETTERS[1:]):
        assert first == last + 1
    assert sum(letter_counts().values()) == TOTAL
    cps = list(all_fixed().values())
    assert len(cps) == len(set(cps)), "one ideograph anchored at two ranks"


_self_check()
