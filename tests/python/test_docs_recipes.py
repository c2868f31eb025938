"""The recipes of docs/python.md, each run as it stands, as a script in a
folder of maps, and what each made checked against what it promises."""

import collections
import json
import os
import pathlib
import re
import subprocess
import sys
from collections import deque

import numpy as np
import pytest
from PIL import Image

import talvor

TLVTOOL = os.environ["TLVTOOL"]
PAGE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"


def page_recipes():
    """Each recipe's title and its code blocks: the ```python blocks under each
    ### heading of the page's Recipes section."""
    section = PAGE.read_text(encoding="utf-8").split("\n## Recipes\n", 1)[1]
    section = re.split(r"\n## ", section, maxsplit=1)[0]
    recipes = {}
    for part in section.split("\n### ")[1:]:
        title, body = part.split("\n", 1)
        recipes[title.strip()] = re.findall(r"^```python\n(.*?)^```$", body, re.S | re.M)
    return recipes


RECIPES = page_recipes()

# The layout drawn for the drawing recipe: brightness by [y, x]. A wall
# across, a pillar, greys either side of the middle, and dark pixels on the
# border, which stays the map's ring.
SHADE = np.full((12, 20), 255, dtype=np.uint8)
SHADE[4, 2:15] = 0
SHADE[7:10, 12] = 40
SHADE[9, 3] = 127
SHADE[9, 4] = 128
SHADE[0, :] = 0


def make_folder(folder):
    """The maps a level designer might have: three in maps/, a half-drawn
    capture-the-flag map and a layout drawn as a PNG."""
    (folder / "maps").mkdir()
    arena = talvor.Map(12, 10, name="Arena", textures=["brick.bmp", "rock.bmp"])
    arena[3, 3] = talvor.cell(wall=True, top=0, north=1, east=0)
    arena[4, 3] = talvor.cell(wall=True, top=1, south=0, west=1)
    arena[5, 5] = talvor.cell(top=1, power_type=1, spawn=True)
    for x, kind in ((6, 3), (7, 3), (8, 17)):
        arena[x, 7] = talvor.cell(power_type=kind)
    arena.save(folder / "maps" / "arena.tlv")

    keep = talvor.Map(9, 9, name="Keep", textures=["rock.bmp", "brick.bmp", "moss.bmp", "stone.bmp"])
    keep[2, 2] = talvor.cell(wall=True, top=1, north=1, south=2, east=3, west=1)
    keep[3, 2] = talvor.cell(wall=True, top=3, north=2, south=1)
    keep[4, 4] = talvor.cell(top=1, power_type=3)
    keep[5, 4] = talvor.cell(top=2, power_type=21, spawn=True, team=True)  # a kind check reports
    keep[6, 4] = talvor.cell(top=3, power_type=15)
    keep.save(folder / "maps" / "keep.tlv")

    yard = talvor.Map(6, 5, name="Yard", textures=["sand.bmp"])
    yard[2, 2] = talvor.cell(power_type=5)  # and no player spawn
    yard.save(folder / "maps" / "yard.tlv")

    ctf = talvor.Map(15, 9, name="Castles", capture_the_flag=True, textures=["red.bmp", "blue.bmp", "rock.bmp"])
    ctf[2, 4] = talvor.cell(spawn=True, flag=True)
    ctf[3, 2] = talvor.cell(wall=True, top=2, north=2, south=2, east=0, west=1, indestructible=True)
    ctf[4, 6] = talvor.cell(lava=True, power_type=9, burst=True)
    ctf[6, 1] = talvor.cell(wall=True, invisible=True, east=1)
    ctf[7, 4] = talvor.cell(ice=True)  # the middle column
    ctf[10, 4] = talvor.cell(turret=True)  # in the right half, which the mirror replaces
    ctf.save(folder / "ctf.tlv")

    Image.fromarray(SHADE, mode="L").convert("RGB").save(folder / "layout.png")


def map_at(folder, name):
    return talvor.load(folder / name)


def check_maze(folder, before, output):
    m = map_at(folder, "maze.tlv")
    c = m.cells
    inner = c[1:-1, 1:-1]
    assert inner["wall"].any() and (~inner["wall"]).any()
    assert c["wall"][0].all() and c["wall"][-1].all() and c["wall"][:, 0].all() and c["wall"][:, -1].all()
    spawns = np.argwhere(c["spawn"] & ~c["wall"])
    assert len(spawns) >= 1
    # A maze: every floor cell is reached from the first spawn.
    seen = {tuple(spawns[0])}
    queue = deque(seen)
    while queue:
        x, y = queue.popleft()
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if not c["wall"][nx, ny] and (nx, ny) not in seen:
                seen.add((nx, ny))
                queue.append((nx, ny))
    assert len(seen) == np.count_nonzero(~c["wall"])


def check_cave(folder, before, output):
    c = map_at(folder, "cave.tlv").cells
    ring = np.ones(c.shape, dtype=bool)
    ring[1:-1, 1:-1] = False
    assert (c["wall"] & c["indestructible"])[ring].all()
    inner = c[1:-1, 1:-1]
    assert 0.2 < np.count_nonzero(inner["wall"]) / inner.size < 0.8
    spawns = c[c["spawn"]]
    assert len(spawns) == 4 and not spawns["wall"].any()
    assert set(spawns["team"].tolist()) == {False, True}


FACES = ("top", "north", "south", "east", "west")


def texture_names(m):
    """The textures of each cell by name, as (x, y, face, name): the top of
    every cell, the sides of walls (floor keeps none)."""
    names = list(m.textures)
    c = m.cells
    found = []
    for face in FACES:
        cells = np.argwhere(c["wall"]) if face != "top" else np.argwhere(np.ones(c.shape, dtype=bool))
        for x, y in cells:
            index = int(c[face][x, y])
            found.append((int(x), int(y), face, names[index] if index < len(names) else index))
    return found


def check_replaced_texture(folder, before, output):
    for name, old in before.items():
        path = folder / "maps" / name
        new = talvor.load(path)
        assert "brick.bmp" not in new.textures
        expected = [(x, y, face, "stone.bmp" if texture == "brick.bmp" else texture)
                    for x, y, face, texture in texture_names(talvor.loads(old))]
        assert texture_names(new) == expected
        if "brick.bmp" not in talvor.loads(old).textures:
            assert path.read_bytes() == old  # a map without it is left alone
    assert "arena.tlv" in output and "keep.tlv" in output and "yard.tlv" not in output


def check_mirror(folder, before, output):
    old = map_at(folder, "ctf.tlv").cells
    m = map_at(folder, "ctf-mirrored.tlv")
    c = m.cells
    half = m.width // 2
    assert m.capture_the_flag
    assert (c[:m.width - half] == old[:m.width - half]).all()  # the left half and the middle stay
    expected = old[:half][::-1].copy()
    expected["east"], expected["west"] = old[:half][::-1]["west"], old[:half][::-1]["east"]
    expected["team"][~expected["wall"]] ^= True
    assert (c[m.width - half:] == expected).all()
    flags = c[c["flag"]]
    assert sorted(flags["team"].tolist()) == [False, True]
    assert not c["turret"].any()


def check_drawing(folder, before, output):
    m = map_at(folder, "layout.tlv")
    assert (m.width, m.height) == (SHADE.shape[1], SHADE.shape[0])
    walls = m.cells["wall"]
    assert (walls[1:-1, 1:-1] == (SHADE < 128).T[1:-1, 1:-1]).all()
    assert walls[3, 9] and not walls[4, 9]
    assert walls[0].all() and walls[:, 0].all() and walls[-1].all() and walls[:, -1].all()


def power_ups_in_file(path):
    """The power-up kinds of a map file written in the editor's form, counted
    from its floor lines: their third field."""
    lines = path.read_bytes().decode("latin-1").split("\r\n")
    width, height, textures = int(lines[1]), int(lines[2]), int(lines[5])
    cells = lines[7 + textures:7 + textures + width * height]
    kinds = collections.Counter()
    for line in cells:
        fields = line.split("\t")
        if fields[0] == "0" and fields[2] != "0":
            kinds[int(fields[2])] += 1
    return kinds


def check_power_ups(folder, before, output):
    totals = sum((power_ups_in_file(path) for path in (folder / "maps").glob("*.tlv")), collections.Counter())
    assert totals[21] == 1 and totals[3] == 3
    expected = [f"{talvor.POWER_UPS[kind] if 1 <= kind <= 17 else f'kind {kind}'}: {count}"
                for kind, count in sorted(totals.items())]
    assert output.splitlines() == expected


def check_threads(folder, before, output):
    expected = []
    for path in sorted(pathlib.Path("maps").joinpath(name) for name in before):
        run = subprocess.run([TLVTOOL, "check", "--json", "--cells", "all", str(path)],
                             cwd=folder, capture_output=True, text=True)
        record = json.loads(run.stdout)
        expected += [f"{path}: {problem['rule']}: {problem['message']}" for problem in record["problems"]]
        expected.append(f"{path}: {len(record['problems'])} problems")
    assert output.splitlines() == expected
    assert "maps/yard.tlv: no-player-spawn" in output


CHECKS = {
    "Generate a maze": check_maze,
    "Generate a cave": check_cave,
    "Replace one texture with another in a folder of maps": check_replaced_texture,
    "Mirror the left half of a capture-the-flag map": check_mirror,
    "Turn a drawing into walls": check_drawing,
    "Count the power-ups in a folder of maps": check_power_ups,
    "Check a folder of maps on threads": check_threads,
}


def test_every_recipe_is_one_script_and_is_checked():
    assert {title: len(blocks) for title, blocks in RECIPES.items()} == {title: 1 for title in CHECKS}


@pytest.mark.parametrize("title", sorted(CHECKS))
def test_recipe(title, tmp_path):
    make_folder(tmp_path)
    before = {path.name: path.read_bytes() for path in sorted((tmp_path / "maps").iterdir())}
    (tmp_path / "recipe.py").write_text(RECIPES[title][0], encoding="utf-8")
    run = subprocess.run([sys.executable, "recipe.py"], cwd=tmp_path, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""  # no warning either
    CHECKS[title](tmp_path, before, run.stdout)
