"""The layer check finds includes and links that reach a higher layer, and only those."""
import os
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.environ.get("QN_SOURCE_DIR", os.path.join("..", "..")), "tools")
sys.path.insert(0, TOOLS)
import layer_check  # noqa: E402


class LayerCheck(unittest.TestCase):
    def test_includes(self):
        cases = [
            ("framework below", "quarn/a/a.cpp", '#include "quarn/b/b.h"\n', 0),
            ("framework reaching a data service", "quarn/a/a.cpp", '#include "musicdb/m.h"\n', 1),
            ("framework reaching the app", "quarn/a/a.h", '  #  include "app/x/x.h"\n', 1),
            ("data service reaching the lists", "online/x/x.cpp", '#include "lists/l/l.h"\n', 1),
            ("lists on a data service", "lists/l/l.cpp", '#include "musicdb/m.h"\n', 0),
            ("lists reaching the app", "lists/l/l.cpp", '#include "app/x/x.h"\n', 1),
            ("app on everything", "app/x/x.cpp",
             '#include "lists/l/l.h"\n#include "engine/e.h"\n#include "quarn/a/a.h"\n', 0),
            ("system headers and other folders", "quarn/a/a.cpp",
             '#include <app/x.h>\n#include "tests/t.h"\n', 0),
            ("data services side by side", "musicdb/m.cpp", '#include "audio/audio.h"\n', 0),
        ]
        for what, path, text, expected in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full))
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
                self.assertEqual(len(layer_check.include_violations(root)), expected)

    def test_links(self):
        with tempfile.TemporaryDirectory() as root:
            graph = os.path.join(root, "graph.txt")
            dirs = os.path.join(root, "dirs.txt")
            with open(graph, "w", encoding="utf-8") as f:
                f.write("qn_fs=qn_system,ZLIB::ZLIB\nqn_system=\nqn_sysdata=qn_fs,qn_musicdb\n"
                        "qn_musicdb=qn_fs\nqn_listview=qn_musicdb,app_music\napp_music=qn_listview\n")
            with open(dirs, "w", encoding="utf-8") as f:
                f.write("qn_fs=quarn/fs\nqn_system=quarn/system\nqn_sysdata=quarn/sysdata\n"
                        "qn_musicdb=musicdb\nqn_listview=lists/listview\napp_music=app/music\n")
            found = layer_check.link_violations(graph, dirs)
            self.assertEqual(len(found), 2, found)
            self.assertTrue(any(line.startswith("qn_sysdata") for line in found))
            self.assertTrue(any(line.startswith("qn_listview") for line in found))


if __name__ == "__main__":
    unittest.main()
