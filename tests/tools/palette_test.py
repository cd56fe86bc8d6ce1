"""The theme colours keep text legible: every text colour meets WCAG AA on what it is set on."""
import os
import sys
import unittest

SOURCES = os.path.join(os.environ.get("QN_SOURCE_DIR", os.path.join("..", "..")), "data",
                       "res-src")
sys.path.insert(0, SOURCES)
import palette  # noqa: E402


class Contrast(unittest.TestCase):
    def test_every_text_pair_meets_aa(self):
        self.assertEqual(palette.failures(), [])

    def test_the_check_finds_a_pair_below_aa(self):
        # The check itself must see a grey too light for the light base's background.
        saved = palette.BASES["light"]["text_secondary"]
        palette.BASES["light"]["text_secondary"] = "#9A9AA2"
        try:
            bad = palette.failures()
        finally:
            palette.BASES["light"]["text_secondary"] = saved
        self.assertTrue(any("theme4: text_secondary" in line for line in bad), bad)
        self.assertFalse(any(line.startswith(("theme1:", "theme2:")) for line in bad), bad)

    def test_known_ratios(self):
        for a, b, ratio in [("#FFFFFF", "#000000", 21.0), ("#777777", "#FFFFFF", 4.48)]:
            with self.subTest(a=a, b=b):
                self.assertAlmostEqual(palette.contrast(a, b), ratio, places=2)


if __name__ == "__main__":
    unittest.main()
