#!/usr/bin/env python3
"""The guide's CI annotations (tlvtool check --json turned into
"::error file=...::" lines by jq), exactly as printed, run by sh in a folder
of maps: each broken, cut or faulty map gets its line, and the script ends
with tlvtool check's exit status, so that a broken map fails the build.

Arguments: the tlvtool binary, docs/guide.md."""

import os
import re
import subprocess
import sys
import tempfile

# 3 x 3: walls around a floor cell, with a player spawn or without.
WALL = b"1\t0\t0\t0\t0\t0\t0\t1\r\n"
HEAD = b"Map\r\n3\r\n3\r\n0\r\n\r\n0\r\n\r\n"
SPAWN = b"0\t0\t0\t1\t0\t0\t0\t0\t0\t0\r\n"
GOOD = HEAD + WALL * 4 + SPAWN + WALL * 4
NO_SPAWN = HEAD + WALL * 4 + b"0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n" + WALL * 4
CUT = HEAD + WALL * 4 + SPAWN  # ends after 5 of 9 cells, the spawn kept
BROKEN = b"Broken\r\n3\r\nwide\r\n"  # refused at line 3: the height is no number


def printed_script(guide):
    """The first sh block after the guide's words about annotations."""
    text = open(guide, encoding="utf-8").read()
    at = text.index("to turn them into annotations")
    block = re.compile(r"^```sh\n(.*?)^```$", re.M | re.S).search(text, at)
    if not block:
        sys.exit("no sh block after 'to turn them into annotations' in " + guide)
    return block.group(1)


def main():
    tlvtool, guide = sys.argv[1:3]
    os.environ["PATH"] = os.path.dirname(os.path.abspath(tlvtool)) + os.pathsep + os.environ["PATH"]
    script = printed_script(guide)
    # Each case: the maps, the exit status, the lines the annotations hold.
    cases = [
        ("good maps", {"a.tlv": GOOD, "big hall.tlv": GOOD}, 0, []),
        ("a map with a problem", {"a.tlv": GOOD, "b.tlv": NO_SPAWN}, 0,
         ["::error file=maps/b.tlv::no-player-spawn: the map has no player spawn"]),
        ("a map that ends early", {"a.tlv": GOOD, "cut.tlv": CUT}, 3,
         ["::error file=maps/cut.tlv::the map ends after 5 of 9 cells"]),
        ("a map that cannot be read", {"a.tlv": GOOD, "broken.tlv": BROKEN, "cut.tlv": CUT}, 2,
         ["::error file=maps/broken.tlv,line=3::Cannot load \"maps/broken.tlv\", line 3",
          "::error file=maps/cut.tlv::the map ends after 5 of 9 cells"]),
    ]
    failures = []
    for what, maps, status, lines in cases:
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "maps"))
            for name, content in maps.items():
                with open(os.path.join(folder, "maps", name), "wb") as file:
                    file.write(content)
            run = subprocess.run(["sh", "-c", script], cwd=folder, capture_output=True)
            said = run.stdout.decode(errors="replace").splitlines()
            if run.returncode != status:
                failures.append("%s: exit status %d, not %d" % (what, run.returncode, status))
            for line in lines:
                if not any(printed.startswith(line) for printed in said):
                    failures.append("%s: no line starting %r in:\n%s" % (what, line, "\n".join(said)))
            if len(said) != len(lines):
                failures.append("%s: %d lines, not %d:\n%s" % (what, len(said), len(lines), "\n".join(said)))
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
