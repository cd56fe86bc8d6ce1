"""The cycle check over the module link graph finds cycles of any length and nothing else."""
import os
import sys
import unittest

TOOLS = os.path.join(os.environ.get("QN_SOURCE_DIR", os.path.join("..", "..")), "tools")
sys.path.insert(0, TOOLS)
import module_cycles  # noqa: E402


class ModuleCycles(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("chain", ["qn_a=qn_b", "qn_b=qn_c,Threads::Threads", "qn_c="], 0),
            ("pair", ["qn_widgets=qn_graphics,qn_activity", "qn_activity=qn_widgets",
                      "qn_graphics="], 1),
            ("three", ["qn_a=qn_b", "qn_b=qn_c", "qn_c=qn_a"], 1),
            ("self", ["qn_a=qn_a"], 1),
            ("outside names ignored", ["qn_a=m,PNG::PNG", "qn_b=qn_a,m"], 0),
            ("diamond", ["qn_a=qn_b,qn_c", "qn_b=qn_d", "qn_c=qn_d", "qn_d="], 0),
        ]
        for what, lines, expected in cases:
            with self.subTest(what):
                cycles = module_cycles.find_cycles(module_cycles.read_graph(lines))
                self.assertEqual(len(cycles), expected, cycles)
                for cycle in cycles:
                    self.assertEqual(cycle[0], cycle[-1])


if __name__ == "__main__":
    unittest.main()
