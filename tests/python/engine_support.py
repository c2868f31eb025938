"""Maps to compare the engine functions with tlvtool on, and tlvtool run on
the same files."""

import json
import os
import subprocess

import talvor

TLVTOOL = os.environ["TLVTOOL"]


def tlvtool(*args):
    return subprocess.run([TLVTOOL, *(a if isinstance(a, str) else os.fsdecode(a) if isinstance(a, os.PathLike)
                                      else str(a) for a in args)], capture_output=True)


def base_map():
    """A capture-the-flag map with walls of several textures, spawns, flags and power-ups."""
    m = talvor.Map(12, 9, name="Arena", capture_the_flag=True, textures=["rock.bmp", "sand.bmp", "brick.bmp"])
    c = m.cells
    c["wall"][3:6, 2] = True
    c["top"][3:6, 2] = 2
    c["north"][4, 2] = 1
    m[2, 6] = talvor.cell(spawn=True)
    m[9, 6] = talvor.cell(spawn=True, team=True)
    m[2, 4] = talvor.cell(flag=True)
    m[9, 4] = talvor.cell(flag=True, team=True)
    m[6, 5] = talvor.cell(power_type=4, ice=True)
    m[7, 3] = talvor.cell(lava=True, turret=True, burst=True)
    return m


def edited(m, *cells):
    """A copy of `m` with the cells given as (x, y, talvor.cell(...))."""
    copy = m.copy()
    for x, y, value in cells:
        copy[x, y] = value
    return copy


def with_problems():
    """A map that is not capture-the-flag with flags, a texture past the list and a kind outside 0 to 17."""
    m = base_map()
    m.capture_the_flag = False
    m[5, 6] = talvor.cell(wall=True, top=9)
    m[6, 6] = talvor.cell(power_type=-3)
    return m


def cut_short(path, cells):
    """The file at `path` cut after its header and `cells` cells, as a file that ended early."""
    lines = path.read_bytes().split(b"\r\n")
    header = 7 + len(talvor.load(path).textures)
    path.write_bytes(b"\r\n".join(lines[:header + cells]) + b"\r\n")
    return path


def write(m, path):
    m.save(path)
    return path


def merge_triples():
    """Base, ours and theirs, by name: changes apart, conflicts of every kind, resizes."""
    base = base_map()
    wall, lava, ice = talvor.cell(wall=True, top=1), talvor.cell(lava=True), talvor.cell(ice=True)
    renamed = edited(base, (4, 4, ice))
    renamed.name = "Fortress"
    renamed.textures[1] = "stone.bmp"
    other_name = edited(base, (1, 1, lava))
    other_name.name = "Keep"
    other_name.textures[1] = "marble.bmp"
    moved = talvor.resize(edited(base, (3, 3, wall)), 16, 12, "center")
    return {
        "apart": (base, edited(base, (1, 1, wall), (6, 5, lava)), edited(base, (8, 7, ice), (6, 5, lava))),
        "cells": (base, edited(base, (1, 1, wall), (2, 6, lava)), edited(base, (1, 1, ice), (2, 6, talvor.cell()))),
        "header": (base, renamed, other_name),
        "resized": (base, moved, edited(base, (3, 3, lava), (8, 6, ice))),
        "sizes": (base, talvor.resize(base, 14, 9, "w"), talvor.resize(base, 12, 11, "n")),
    }


def conflict_lines(stdout, out):
    """tlvtool merge's conflict lines, as (place, words): place "X,Y", "X,Y (was X,Y)" or ""."""
    found = []
    for line in stdout.decode().splitlines():
        rest = line[len(os.fsdecode(out)) + 1:]
        if " conflict: " in f" {rest}":
            place, words = rest.split("conflict: ", 1)
            found.append((place.rstrip(": ").strip(), "conflict: " + words))
    return found


def place_of(conflict):
    """A conflict's place as tlvtool merge prints it."""
    if conflict["place"] is None:
        return ""
    assert conflict["place"] == f"{conflict['x']},{conflict['y']}"
    was = f" (was {conflict['was'][0]},{conflict['was'][1]})" if conflict["was"] else ""
    return conflict["place"] + was


def diff_pairs():
    """Old and new maps, by name: the same, cells changed, textures and header changed, resizes."""
    base = base_map()
    retextured = edited(base, (6, 6, talvor.cell(wall=True, top=3)))
    retextured.textures = ["granite.bmp", "sand.bmp", "brick.bmp", "moss.bmp"]
    renamed = edited(base, (0, 0, talvor.cell()))
    renamed.name = "Fortress"
    renamed.capture_the_flag = False
    return {
        "same": (base, base_map()),
        "cells": (base, edited(base, (1, 1, talvor.cell(wall=True)), (2, 6, talvor.cell()),
                               (6, 5, talvor.cell(lava=True)))),
        "textures": (base, retextured),
        "header": (base, renamed),
        "grown": (base, edited(talvor.resize(base, 16, 13, "center"), (3, 3, talvor.cell(ice=True)))),
        "cut": (base, talvor.resize(base, 8, 9, "e")),
        "strip": (talvor.Map(1, 7), talvor.Map(3, 7)),
    }


def json_lines(stdout):
    return [json.loads(line) for line in stdout.decode().splitlines()]


def as_map_named(records, names):
    """Records with their file keys naming the maps as a Map is named."""
    renamed = []
    for record in records:
        record = dict(record)
        for key, name in names.items():
            if key in record:
                record[key] = name
        renamed.append(record)
    return renamed
