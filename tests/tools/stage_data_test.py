"""Staging twice keeps what the player wrote and follows the committed resources."""
import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.environ.get("QN_SOURCE_DIR", os.path.join("..", "..")), "tools")
sys.path.insert(0, TOOLS)
import stage_data  # noqa: E402


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class StageTwice(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.src = os.path.join(self.tmp.name, "data")
        self.dst = os.path.join(self.tmp.name, "staged")
        write(os.path.join(self.src, "res/MIREL/theme1/a.png"), b"image one")
        write(os.path.join(self.src, "res/MIREL/old/gone.bin"), b"removed later")
        write(os.path.join(self.src, "res/MIREL/str/English/main.ini.txt"), "Play=Play\n".encode())
        write(os.path.join(self.src, "sys/result/wifi_result.txt"), b"committed answer")
        write(os.path.join(self.src, "usr/.gitkeep"), b"")
        write(os.path.join(self.src, "res-src/draw.py"), b"# a drawing script")

    def tearDown(self):
        self.tmp.cleanup()

    def stage(self):
        err = io.StringIO()
        argv = sys.argv
        sys.argv = ["stage_data.py", self.src, self.dst]
        try:
            with contextlib.redirect_stderr(err):
                self.assertEqual(stage_data.main(), 0)
        finally:
            sys.argv = argv
        return err.getvalue()

    def staged(self, rel):
        return os.path.join(self.dst, rel)

    def test_player_files_survive_and_resources_follow_their_sources(self):
        self.stage()
        self.assertEqual(read(self.staged("res/MIREL/str/English/main.ini")),
                         "\ufeffPlay=Play\n".encode("utf-16-le"))
        self.assertFalse(os.path.exists(self.staged("res-src")))

        # What the player writes: on drive Z:, beside it, and on a user drive.
        player_files = {
            "res/MIREL/user.ini": b"\xff\x00\x00\x00settings",
            "res/music_list.lst": b"resume point",
            "res/MIREL/old/radio.db": b"stations",
            "sys/notes.txt": b"user file",
            "sys/result/wifi_result.txt": b"changed by the player",
        }
        for rel, data in player_files.items():
            write(self.staged(rel), data)

        write(os.path.join(self.src, "res/MIREL/theme1/a.png"), b"image two")
        os.remove(os.path.join(self.src, "res/MIREL/old/gone.bin"))
        write(os.path.join(self.src, "res/MIREL/theme1/new.png"), b"added")
        self.assertEqual(self.stage(), "")

        for rel, data in player_files.items():
            self.assertEqual(read(self.staged(rel)), data, rel)
        self.assertEqual(read(self.staged("res/MIREL/theme1/a.png")), b"image two")
        self.assertEqual(read(self.staged("res/MIREL/theme1/new.png")), b"added")
        self.assertFalse(os.path.exists(self.staged("res/MIREL/old/gone.bin")))

    def test_languages_without_a_translation_get_the_english_text(self):
        write(os.path.join(self.src, "res/MIREL/str/english/music.ini.txt"), "<a>Play</a>".encode())
        write(os.path.join(self.src, "res/MIREL/str/english/tidal.ini.txt"), "<b>Home</b>".encode())
        write(os.path.join(self.src, "res/MIREL/str/simplified_chinese/music.ini.txt"),
              "<a>播放</a>".encode())
        self.stage()
        cases = [("simplified_chinese/music.ini", "<a>播放</a>"),   # its own translation
                 ("simplified_chinese/tidal.ini", "<b>Home</b>"),  # the file it lacks
                 ("thai/music.ini", "<a>Play</a>"),                # a folder with no texts at all
                 ("english/tidal.ini", "<b>Home</b>")]
        for rel, text in cases:
            with self.subTest(rel):
                self.assertEqual(read(self.staged("res/MIREL/str/" + rel)),
                                 ("\ufeff" + text).encode("utf-16-le"))
        # A translation added later replaces the stand-in; one removed brings it back.
        write(os.path.join(self.src, "res/MIREL/str/thai/music.ini.txt"), "<a>เล่น</a>".encode())
        os.remove(os.path.join(self.src, "res/MIREL/str/simplified_chinese/music.ini.txt"))
        self.assertEqual(self.stage(), "")
        self.assertEqual(read(self.staged("res/MIREL/str/thai/music.ini")),
                         "\ufeff<a>เล่น</a>".encode("utf-16-le"))
        self.assertEqual(read(self.staged("res/MIREL/str/simplified_chinese/music.ini")),
                         "\ufeff<a>Play</a>".encode("utf-16-le"))

    def test_removed_resource_takes_its_emptied_folders(self):
        self.stage()
        os.remove(os.path.join(self.src, "res/MIREL/old/gone.bin"))
        os.rmdir(os.path.join(self.src, "res/MIREL/old"))
        self.stage()
        self.assertFalse(os.path.exists(self.staged("res/MIREL/old")))
        self.assertTrue(os.path.isdir(self.staged("res/MIREL/theme1")))

    def test_resource_rewritten_by_the_player_is_reported_and_refreshed(self):
        self.stage()
        write(self.staged("res/MIREL/theme1/a.png"), b"overwritten at run time")
        err = self.stage()
        self.assertIn("res/MIREL/theme1/a.png was changed since it was staged", err)
        self.assertEqual(read(self.staged("res/MIREL/theme1/a.png")), b"image one")

    def test_settings_record_is_the_players_even_when_committed_or_staged_before(self):
        # A tree staged when a default settings record was still committed: the manifest names
        # it, and the player has since saved its own.
        write(os.path.join(self.src, "res/MIREL/user.ini"), b"committed default")
        self.stage()
        self.assertFalse(os.path.exists(self.staged("res/MIREL/user.ini")))
        with open(self.staged(".staged"), "a", encoding="utf-8") as f:
            f.write("%s  res/MIREL/user.ini\n" % ("0" * 64))
        write(self.staged("res/MIREL/user.ini"), b"saved by the player")
        for source_present in (True, False):
            with self.subTest(committed=source_present):
                if not source_present:
                    os.remove(os.path.join(self.src, "res/MIREL/user.ini"))
                self.assertEqual(self.stage(), "")
                self.assertEqual(read(self.staged("res/MIREL/user.ini")), b"saved by the player")
                self.assertNotIn("user.ini", read(self.staged(".staged")).decode())

    def test_manifest_never_reaches_outside_the_staged_tree(self):
        self.stage()
        outside = os.path.join(self.tmp.name, "precious.txt")
        write(outside, b"keep")
        with open(self.staged(".staged"), "a", encoding="utf-8") as f:
            f.write("%s  ../precious.txt\n" % ("0" * 64))
        self.stage()
        self.assertEqual(read(outside), b"keep")

    def test_command_line(self):
        result = subprocess.run([sys.executable, os.path.join(TOOLS, "stage_data.py"), self.src,
                                 self.dst], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.isfile(self.staged(".staged")))


if __name__ == "__main__":
    unittest.main()
