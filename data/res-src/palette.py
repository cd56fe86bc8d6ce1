"""The colours of the six built-in themes, shared by every drawing script and by the themes'
config.ini: a dark base (near-black background, off-white text) and a light base (warm white
background, dark grey text), each with its accent. Theme 2 is the one a new player starts with
and theme 1 holds the layouts every theme falls back to, so the two are drawn alike (dark, blue
accent); the others vary the base, the accent and the plates drawn in it.

Every text colour is checked against the backgrounds it is set on (WCAG AA, contrast 4.5:1):
`check()` raises when a change breaks that, and the drawing scripts call it first.

Accent names:
  accent          plates that carry text or icons in `on_accent` (pressed keys, selection)
  accent_pressed  the same plate while held
  accent_text     text and line icons drawn in the accent directly on the background
"""

BASES = {
    "dark": {
        "background": "#111317", "background_end": "#181B21",
        "surface": "#1D2026", "line": "#2A2E36",
        "text": "#F0F0EE", "text_secondary": "#A9ADB5",
        # the on-screen keyboard
        "panel": "#14161A", "panel_line": "#262930",
        "plate": "#2C2F36", "func": "#3B3F48", "shadow": "#07080A", "sign": "#F0F0EE",
        "hint": "#A9ADB5",
    },
    "light": {
        "background": "#F7F4EE", "background_end": "#EFEBE3",
        "surface": "#FFFFFF", "line": "#DDD8CE",
        "text": "#2B2B30", "text_secondary": "#5E5E66",
        "panel": "#E3E1DC", "panel_line": "#CBC8C1",
        "plate": "#FFFFFF", "func": "#C9C6BF", "shadow": "#A9A59D", "sign": "#2B2B30",
        "hint": "#5E5E66",
    },
}

ON_ACCENT = "#FFFFFF"

THEMES = {
    1: {"base": "dark", "accent": "#2A66D6", "accent_pressed": "#2357B8", "accent_text": "#4C8DFF"},
    2: {"base": "dark", "accent": "#2A66D6", "accent_pressed": "#2357B8", "accent_text": "#4C8DFF"},
    3: {"base": "dark", "accent": "#0E7C6B", "accent_pressed": "#0B655A", "accent_text": "#5FD4BC"},
    4: {"base": "light", "accent": "#B04E1A", "accent_pressed": "#94411A",
        "accent_text": "#A84A16"},
    5: {"base": "dark", "accent": "#8A5D00", "accent_pressed": "#744E00", "accent_text": "#FFB547"},
    6: {"base": "light", "accent": "#5B3FD6", "accent_pressed": "#4A32B4",
        "accent_text": "#5B3FD6"},
}

# The e-book reader's four page colours (background, text), the same in every theme.
BOOK_COLOURS = [("#F6F1E7", "#2B2B30"), ("#EADBC0", "#3B2F22"), ("#DCE6DA", "#26322A"),
                ("#1A1C20", "#C9C6BF")]

LYRIC_SIZE = 16
LYRIC_FOCUS_SIZE = 19


def colours(theme):
    """Every colour of one theme: its base merged with its accents."""
    t = THEMES[theme]
    merged = dict(BASES[t["base"]])
    merged.update({k: v for k, v in t.items() if k != "base"})
    merged["on_accent"] = ON_ACCENT
    merged["icon"] = merged["text"]
    merged["lyric"] = merged["text_secondary"]
    merged["lyric_focus"] = merged["accent_text"]
    return merged


def is_dark(theme):
    return THEMES[theme]["base"] == "dark"


def luminance(colour):
    c = colour.lstrip("#")
    def linear(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(int(c[i:i + 2], 16)) for i in (0, 2, 4))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


AA = 4.5

# (text colour, background colour) pairs that must meet AA in every theme.
TEXT_PAIRS = [
    ("text", "background"), ("text", "background_end"), ("text", "surface"),
    ("text_secondary", "background"), ("text_secondary", "background_end"),
    ("text_secondary", "surface"), ("accent_text", "background"), ("accent_text", "surface"),
    ("on_accent", "accent"), ("on_accent", "accent_pressed"), ("sign", "plate"),
    ("sign", "func"), ("lyric", "background"), ("lyric_focus", "background"),
]


def failures():
    """Every pair below AA, as readable lines."""
    bad = []
    for theme in sorted(THEMES):
        c = colours(theme)
        for fg, bg in TEXT_PAIRS:
            ratio = contrast(c[fg], c[bg])
            if ratio < AA:
                bad.append("theme%d: %s %s on %s %s: %.2f" % (theme, fg, c[fg], bg, c[bg], ratio))
    for bg, fg in BOOK_COLOURS:
        if contrast(fg, bg) < AA:
            bad.append("book: %s on %s: %.2f" % (fg, bg, contrast(fg, bg)))
    return bad


def check():
    bad = failures()
    if bad:
        raise SystemExit("colours below WCAG AA:\n  " + "\n  ".join(bad))
