#!/usr/bin/env python3
"""The guide's pre-commit hook, exactly as printed, installed in real git
repositories: a good map passes, a broken one blocks the commit with a
message naming it, whatever the file's name (spaces, a new line, a leading
dash), and what is checked is the map as staged, not the file in the folder.

Arguments: the tlvtool binary, docs/guide.md."""

import os
import re
import subprocess
import sys
import tempfile

BROKEN = b"Broken\r\n3\r\nwide\r\n"  # refused: the height is no number


def printed_hook(guide):
    """The first sh block after the guide's words about the hook."""
    text = open(guide, encoding="utf-8").read()
    at = text.index("Refuse a commit with a broken map")
    block = re.compile(r"^```sh\n(.*?)^```$", re.M | re.S).search(text, at)
    if not block or not block.group(1).startswith("#!/bin/sh\n"):
        sys.exit("no pre-commit hook printed after 'Refuse a commit with a broken map' in " + guide)
    return block.group(1)


def git(folder, *arguments, check=True):
    run = subprocess.run(["git", *arguments], cwd=folder, capture_output=True)
    if check and run.returncode != 0:
        sys.exit("git %s failed: %s" % (" ".join(arguments), run.stderr.decode(errors="replace")))
    return run


def repository(root, hook):
    """A new repository with the hook installed and maps set up as the
    guide sets them up (git shows them through tlvtool textconv)."""
    folder = tempfile.mkdtemp(dir=root)
    git(folder, "init", "-q")
    git(folder, "config", "diff.tlv.textconv", "tlvtool textconv")
    with open(os.path.join(folder, ".gitattributes"), "w") as attributes:
        attributes.write("*.tlv diff=tlv\n")
    git(folder, "add", ".gitattributes")
    git(folder, "commit", "-q", "-m", "attributes")
    path = os.path.join(folder, ".git", "hooks", "pre-commit")
    with open(path, "w") as file:
        file.write(hook)
    os.chmod(path, 0o755)
    return folder


def write(folder, name, content):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(content)


def main():
    tlvtool, guide = sys.argv[1:3]
    os.environ["PATH"] = os.path.dirname(os.path.abspath(tlvtool)) + os.pathsep + os.environ["PATH"]
    hook = printed_hook(guide)
    failures = []
    with tempfile.TemporaryDirectory() as root:
        # Nothing of the user's git settings.
        os.environ.update({"HOME": root, "GIT_CONFIG_NOSYSTEM": "1", "GIT_AUTHOR_NAME": "Designer",
                           "GIT_AUTHOR_EMAIL": "designer@example.org", "GIT_COMMITTER_NAME": "Designer",
                           "GIT_COMMITTER_EMAIL": "designer@example.org"})
        # 3 x 3: walls around a floor cell with a player spawn.
        wall, spawn = b"1\t0\t0\t0\t0\t0\t0\t1\r\n", b"0\t0\t0\t1\t0\t0\t0\t0\t0\t0\r\n"
        good = b"Good\r\n3\r\n3\r\n0\r\n\r\n0\r\n\r\n" + wall * 4 + spawn + wall * 4
        if subprocess.run([tlvtool, "check", "--strict", "--quiet", "-"], input=good).returncode != 0:
            sys.exit("the good map is not good")

        # Each case: the maps staged (name, staged bytes, bytes left in the
        # folder after staging), and the names the hook must refuse.
        cases = [
            ("a good map with a space in its name", [("maps/big hall.tlv", good, good)], []),
            ("a broken map with a space in its name", [("maps/broken hall.tlv", BROKEN, BROKEN)],
             ["maps/broken hall.tlv"]),
            ("a good map named with a leading dash", [("-arena.tlv", good, good)], []),
            ("a broken map named with a leading dash", [("-arena.tlv", BROKEN, BROKEN)], ["-arena.tlv"]),
            ("a broken map with a new line in its name", [("maps/two\nlines.tlv", BROKEN, BROKEN)],
             ["maps/two\nlines.tlv"]),
            ("a good map and a broken one", [("maps/big hall.tlv", good, good), ("maps/b r o k e n.tlv", BROKEN, BROKEN)],
             ["maps/b r o k e n.tlv"]),
            ("broken as staged, mended in the folder", [("maps/big hall.tlv", BROKEN, good)], ["maps/big hall.tlv"]),
            ("good as staged, broken in the folder", [("maps/big hall.tlv", good, BROKEN)], []),
        ]
        for what, maps, refused in cases:
            folder = repository(root, hook)
            for name, staged, left in maps:
                write(folder, name, staged)
                git(folder, "add", "--", name)
                write(folder, name, left)
            run = git(folder, "commit", "-q", "-m", what, check=False)
            said = run.stderr.decode(errors="replace")
            committed = git(folder, "log", "--format=%s").stdout.decode().splitlines()
            if refused:
                if run.returncode == 0 or committed[0] == what:
                    failures.append("%s: committed, though the hook should refuse it" % what)
                for name in refused:
                    if name not in said:
                        failures.append("%s: the message does not name %r:\n%s" % (what, name, said))
                for name, _, _ in maps:
                    if name not in refused and name in said:
                        failures.append("%s: the message names %r, which is good:\n%s" % (what, name, said))
            elif run.returncode != 0 or committed[0] != what:
                failures.append("%s: refused (exit %d):\n%s" % (what, run.returncode, said))
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
