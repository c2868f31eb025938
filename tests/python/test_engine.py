"""The engine's whole-map functions against tlvtool on the same files: a
Map and its file give what tlvtool gives, and failures raise by kind."""

import os
import re
import warnings

import numpy as np
import pytest
from PIL import Image

import talvor
from engine_support import (as_map_named, base_map, conflict_lines, cut_short, diff_pairs, edited, json_lines,
                            merge_triples, place_of, tlvtool, with_problems, write)


@pytest.fixture
def maps(tmp_path):
    """The base map and others on disk, by name."""
    made = {
        "base": base_map(),
        "problems": with_problems(),
        "strip": talvor.Map(1, 7, name="Strip", textures=["rock.bmp"]),
    }
    paths = {name: write(m, tmp_path / f"{name}.tlv") for name, m in made.items()}
    paths["short"] = cut_short(write(base_map(), tmp_path / "short.tlv"), 40)
    return paths


def quiet(call, *args, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return call(*args, **kwargs)


def inputs(path):
    """The map both ways: its path, and the talvor.Map loaded from it."""
    return [path, quiet(talvor.load, path)]


# resize: the bytes tlvtool resize writes, from a Map and from its file.

RESIZES = [
    (12, 9, "nw", []), (20, 14, "center", []), (7, 5, "center", []), (15, 4, "se", ["--ring"]),
    (30, 30, "e", ["--move-ring"]), (9, 12, "sw", ["--ring", "--move-ring"]), (1, 1, "n", []),
]


@pytest.mark.parametrize("name", ["base", "short", "strip"])
@pytest.mark.parametrize("width, height, anchor, ring", RESIZES)
def test_resize_is_tlvtool_resize(maps, tmp_path, name, width, height, anchor, ring):
    out = tmp_path / "out.tlv"
    tool = tlvtool("resize", maps[name], out, width, height, "--anchor", anchor, *ring)
    assert tool.returncode == (3 if name == "short" else 0), tool.stderr
    for given in inputs(maps[name]):
        resized = quiet(talvor.resize, given, width, height, anchor, ring="--ring" in ring,
                        move_ring="--move-ring" in ring)
        assert (resized.width, resized.height) == (width, height)
        assert resized.dumps() == out.read_bytes()


@pytest.mark.parametrize("name", ["base", "short"])
def test_resize_warns_as_tlvtool_does(maps, tmp_path, name):
    tool = tlvtool("resize", maps[name], tmp_path / "out.tlv", 5, 5, "--anchor", "nw").stderr.decode()
    lost = re.findall(r"has lost (\d+ of the \d+ (?:player|flag) spawns?)", tool)
    ended = re.findall(r"ended after \d+ of \d+ cells", tool)
    assert lost and ended == ([] if name == "base" else ["ended after 40 of 108 cells"])
    with warnings.catch_warnings(record=True) as heard:
        warnings.simplefilter("always")
        talvor.resize(maps[name], 5, 5, "nw")
    assert [re.search(r"has lost (.*) of ", str(w.message))[1] for w in heard
            if isinstance(w.message, talvor.ResizeWarning)] == lost
    assert [re.search(r"ended after \d+ of \d+ cells", str(w.message))[0] for w in heard
            if isinstance(w.message, talvor.ReadWarning)] == ended
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        talvor.resize(maps["base"], 30, 30)  # loses nothing: says nothing


@pytest.mark.parametrize("args, error, words", [
    ((12, 9, "middle"), ValueError, "not one of nw, n, ne"),
    ((0, 9), ValueError, "outside 1 to 9999"),
    ((12, 10000), ValueError, "outside 1 to 9999"),
    ((2**64, 9), ValueError, "out of range"),
])
def test_resize_refuses_sizes_and_anchors(args, error, words):
    with pytest.raises(error, match=words):
        talvor.resize(base_map(), *args)


# render and render_png: tlvtool render's image, pixel for pixel and byte for byte.

RENDERS = [
    ([], {}),
    (["--cell", "3", "--grid"], {"cell": 3, "grid": True}),
    (["--cell", "12", "--select", "4,2"], {"cell": 12, "select": (4, 2)}),
    (["--problems"], {"problems": True}),
    (["--cell", "1", "--problems", "--select", "0,0"], {"cell": 1, "problems": True, "select": (0, 0)}),
]


@pytest.mark.parametrize("name", ["base", "problems", "short"])
@pytest.mark.parametrize("args, options", RENDERS)
def test_render_is_tlvtool_render(maps, tmp_path, name, args, options):
    drawn = tmp_path / "tool.png"
    tool = tlvtool("render", maps[name], drawn, *args)
    assert tool.returncode == (3 if name == "short" else 0), tool.stderr
    pixels = np.asarray(Image.open(drawn).convert("RGB"))
    for i, given in enumerate(inputs(maps[name])):
        image = quiet(talvor.render, given, **options)
        assert image.dtype == np.uint8 and image.shape == pixels.shape
        assert np.array_equal(image, pixels)
        ours = tmp_path / f"ours{i}.png"
        quiet(talvor.render_png, given, ours, **options)
        assert ours.read_bytes() == drawn.read_bytes()


def test_render_refuses_what_tlvtool_refuses(maps, tmp_path):
    with pytest.raises(ValueError, match="lies outside the 12 x 9 map"):
        talvor.render(base_map(), select=(12, 0))
    with pytest.raises(ValueError, match="from 1 to 9999"):
        talvor.render(base_map(), cell=0)
    with pytest.raises(ValueError, match="16384"):
        talvor.render(base_map(), cell=2000)
    with pytest.raises(ValueError, match="out of range"):
        talvor.render(base_map(), cell=2**64)
    with pytest.raises(ValueError, match="out of range"):
        talvor.render(base_map(), select=(0, -2**64))
    folder = tmp_path / "folder.png"
    folder.mkdir()
    (folder / "inside").write_text("kept")
    for given in inputs(maps["base"]):
        with pytest.raises(OSError) as raised:
            talvor.render_png(given, folder)
        assert raised.value.filename == str(folder)
    assert [p.name for p in folder.iterdir()] == ["inside"]
    with pytest.raises(OSError, match="it is the map being rendered"):
        talvor.render_png(maps["base"], maps["base"])
    assert talvor.load(maps["base"]).dumps() == base_map().dumps()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["base.tlv", "folder.png", "problems.tlv", "short.tlv",
                                                         "strip.tlv"]


# textconv: tlvtool textconv's text.

@pytest.mark.parametrize("name", ["base", "problems", "short", "strip"])
def test_textconv_is_tlvtool_textconv(maps, name):
    tool = tlvtool("textconv", maps[name])
    assert tool.returncode == 0
    assert quiet(talvor.textconv, maps[name]) == tool.stdout.decode()
    # A map loaded from a file that ended early holds every cell: its text is that of its save.
    m = quiet(talvor.load, maps[name])
    assert talvor.textconv(m) == tlvtool("textconv", write(m, maps[name].with_suffix(".saved"))).stdout.decode()


def test_textconv_of_a_file_that_is_not_a_map(tmp_path):
    bad = tmp_path / "bad.tlv"
    bad.write_bytes(base_map().dumps().replace(b"\t0\t0\t0\t0\t1\r\n", b"\t0\t0\t0\t0\t2\r\n", 1)
                    + b"<<<<<<< ours\r\n")
    tool = tlvtool("textconv", bad)
    with pytest.warns(talvor.ReadWarning, match="not a readable map"):
        assert talvor.textconv(bad) == tool.stdout.decode()


# Every function: files that are refused or missing raise as talvor.load does.

CALLS = {
    "resize": lambda p: talvor.resize(p, 5, 5),
    "render": lambda p: talvor.render(p),
    "render_png": lambda p: talvor.render_png(p, p.with_suffix(".png")),
}


@pytest.mark.parametrize("call", [*CALLS.values(), talvor.textconv], ids=[*CALLS, "textconv"])
def test_missing_files(tmp_path, call):
    with pytest.raises(FileNotFoundError) as raised:
        call(tmp_path / "none.tlv")
    assert raised.value.filename == str(tmp_path / "none.tlv")
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS)
def test_refused_files(tmp_path, call):
    refused = tmp_path / "refused.tlv"
    refused.write_bytes(b"Name\r\n0\r\n")
    with pytest.raises(talvor.MapFormatError) as raised:
        call(refused)
    assert raised.value.path == str(refused)
    assert f"tlvtool: {raised.value}".encode() in tlvtool("copy", refused, tmp_path / "x.tlv").stderr
    assert list(tmp_path.iterdir()) == [refused]


# A flag byte other than 0 or 1, written through a raw view, is set for every function.

def test_a_flag_byte_of_2_counts_as_set(tmp_path):
    m = base_map()
    raw = m.cells.view("u1").reshape(m.width, m.height, talvor.CELL.itemsize)
    raw[8, 7, talvor.CELL.fields["wall"][1]] = 2
    raw[1, 1, talvor.CELL.fields["spawn"][1]] = 2
    set_by_one = edited(base_map(), (8, 7, talvor.cell(wall=True)), (1, 1, talvor.cell(spawn=True)))
    assert np.array_equal(talvor.render(m, cell=2), talvor.render(set_by_one, cell=2))
    assert talvor.textconv(m) == talvor.textconv(set_by_one)
    assert talvor.resize(m, 20, 20).dumps() == talvor.resize(set_by_one, 20, 20).dumps()
    assert talvor.check(m) == talvor.check(set_by_one)
    assert talvor.check(m)["walls"] == talvor.check(base_map())["walls"] + 1
    assert talvor.diff(m, set_by_one)[-1]["counts"]["cells_changed"] == 0
    assert [(r["x"], r["y"]) for r in talvor.diff(base_map(), m) if "x" in r] == [(1, 1), (8, 7)]
    assert talvor.merge(base_map(), m, base_map())[0].dumps() == set_by_one.dumps()
    m.save(tmp_path / "m.tlv")
    assert (tmp_path / "m.tlv").read_bytes() == set_by_one.dumps()


# merge: tlvtool merge's map and conflicts, into a Map or streamed into a file.

@pytest.mark.parametrize("name", list(merge_triples()))
@pytest.mark.parametrize("prefer", [None, "theirs"])
def test_merge_is_tlvtool_merge(tmp_path, name, prefer):
    sides = merge_triples()[name]
    paths = [write(m, tmp_path / f"{side}.tlv") for side, m in zip(("base", "ours", "theirs"), sides)]
    out = tmp_path / "tool.tlv"
    tool = tlvtool("merge", *paths, "-o", out, *(["--prefer", prefer] if prefer else []))
    lines = conflict_lines(tool.stdout, out)
    assert tool.returncode == (1 if lines else 0), tool.stderr
    assert (name == "apart") == (not lines)
    for given in (paths, sides, [paths[0], sides[1], paths[2]]):
        merged, conflicts = talvor.merge(*given, prefer=prefer)
        assert merged.dumps() == out.read_bytes()
        assert [(place_of(c), c["text"]) for c in conflicts] == lines
        assert all(c["kind"] == "cell" for c in conflicts if c["x"] is not None)
        written = tmp_path / "ours.out.tlv"
        assert talvor.merge(*given, prefer=prefer, out=written) == (None, conflicts)
        assert written.read_bytes() == out.read_bytes()


def test_merge_through_a_given_offset(tmp_path):
    base, ours, theirs = merge_triples()["resized"]
    paths = [write(m, tmp_path / f"{i}.tlv") for i, m in enumerate((base, ours, theirs))]
    out = tmp_path / "tool.tlv"
    tool = tlvtool("merge", *paths, "-o", out, "--offset", "2,1")
    merged, conflicts = talvor.merge(*paths, offset=(2, 1))
    assert merged.dumps() == out.read_bytes()
    assert [(place_of(c), c["text"]) for c in conflicts] == conflict_lines(tool.stdout, out)
    assert any(c["was"] for c in conflicts)
    with pytest.raises(ValueError, match="all three maps are 12 x 9"):
        talvor.merge(base, base, base, offset=(1, 1))
    for offset in [(20000, 0), (0, -2**63)]:
        with pytest.raises(ValueError, match="from -19998 to 19998"):
            talvor.merge(*paths, offset=offset)
    with pytest.raises(ValueError, match="out of range"):
        talvor.merge(*paths, offset=(2**64, 0))
    with pytest.raises(ValueError, match="prefer"):
        talvor.merge(*paths, prefer="mine")


def test_merge_refusals_leave_out_as_it_was(maps, tmp_path):
    out = tmp_path / "out.tlv"
    out.write_bytes(b"kept")
    tool = tlvtool("merge", maps["base"], maps["short"], maps["base"], "-o", out)
    assert tool.returncode == 2
    with pytest.raises(talvor.MapFormatError) as raised:
        talvor.merge(maps["base"], maps["short"], maps["base"], out=out)
    assert f"tlvtool: {raised.value}" in tool.stderr.decode()
    with pytest.raises(FileNotFoundError):
        talvor.merge(maps["base"], tmp_path / "none.tlv", maps["base"], out=out)
    folder = tmp_path / "folder.tlv"
    folder.mkdir()
    with pytest.raises(OSError) as raised:
        talvor.merge(maps["base"], maps["base"], maps["base"], out=folder)
    assert raised.value.filename == str(folder) and list(folder.iterdir()) == []
    assert out.read_bytes() == b"kept"


# check: tlvtool check --json --cells all's record.

@pytest.mark.parametrize("name", ["base", "problems", "short", "strip"])
@pytest.mark.parametrize("cells", ["all", 1, 0])
def test_check_is_tlvtool_check(maps, name, cells):
    tool = tlvtool("check", "--json", "--cells", cells, maps[name])
    assert tool.returncode == (3 if name == "short" else 0)
    [record] = json_lines(tool.stdout)
    assert talvor.check(maps[name], cells=cells) == record
    if name == "problems":
        assert {p["rule"] for p in record["problems"]} == {"texture-index", "power-up-kind",
                                                           "flag-spawn-without-capture-the-flag"}
    # The Map read from the file holds every cell: its record is that of its save.
    m = quiet(talvor.load, maps[name])
    [saved] = json_lines(tlvtool("check", "--json", "--cells", cells, write(m, maps[name].with_suffix(".saved"))).stdout)
    assert talvor.check(m, cells=cells) == as_map_named([saved], {"file": "<map>"})[0]


def test_check_refuses_what_tlvtool_refuses(tmp_path):
    with pytest.raises(ValueError, match="cells"):
        talvor.check(base_map(), cells=-1)
    assert talvor.check(with_problems(), cells=2**64) == talvor.check(with_problems(), cells="all")
    with pytest.raises(FileNotFoundError):
        talvor.check(tmp_path / "none.tlv")
    refused = write(base_map(), tmp_path / "refused.tlv")
    refused.write_bytes(refused.read_bytes().replace(b"\t0\t0\t0\t0\t1\r\n", b"\t0\t0\t0\t0\t2\r\n", 1))
    [record] = json_lines(tlvtool("check", "--json", refused).stdout)
    with pytest.raises(talvor.MapFormatError) as raised:
        talvor.check(refused)
    error = raised.value
    assert (str(error), error.line, error.column) == (record["error"]["message"], record["error"]["line"],
                                                      record["error"]["column"])


# diff: tlvtool diff --json's records.

@pytest.mark.parametrize("name", list(diff_pairs()))
@pytest.mark.parametrize("options, args", [({}, []), ({"limit": 1}, ["--limit", "1"])])
def test_diff_is_tlvtool_diff(tmp_path, name, options, args):
    old, new = diff_pairs()[name]
    paths = [write(old, tmp_path / "old.tlv"), write(new, tmp_path / "new.tlv")]
    tool = tlvtool("diff", "--json", *args, *paths)
    assert tool.returncode == (0 if name == "same" else 4), tool.stderr
    records = json_lines(tool.stdout)
    assert talvor.diff(*paths, **options) == records
    assert talvor.diff(old, new, **options) == as_map_named(records, {"old_file": "<map>", "new_file": "<map>"})
    assert talvor.diff(paths[0], new, **options) == as_map_named(records, {"new_file": "<map>"})


def test_diff_through_a_given_offset_and_an_early_end(maps, tmp_path):
    old, new = diff_pairs()["grown"]
    paths = [write(old, tmp_path / "old.tlv"), write(new, tmp_path / "new.tlv")]
    for offset in ((2, 2), (0, 0), (-3, 1)):
        tool = tlvtool("diff", "--json", "--offset", f"{offset[0]},{offset[1]}", *paths)
        assert talvor.diff(*paths, offset=offset) == json_lines(tool.stdout)
    tool = tlvtool("diff", "--json", maps["base"], maps["short"])
    assert tool.returncode == 3
    with pytest.warns(talvor.ReadWarning, match="ended after 40 of 108 cells"):
        assert talvor.diff(maps["base"], maps["short"]) == json_lines(tool.stdout)


def test_diff_refuses_what_tlvtool_refuses(maps, tmp_path):
    with pytest.raises(ValueError, match="limit"):
        talvor.diff(base_map(), base_map(), limit=-1)
    assert talvor.diff(base_map(), with_problems(), limit=2**64) == talvor.diff(base_map(), with_problems())
    with pytest.raises(ValueError, match="out of range"):
        talvor.diff(base_map(), base_map(), offset=(2**63, 0))
    with pytest.raises(FileNotFoundError) as raised:
        talvor.diff(maps["base"], tmp_path / "none.tlv")
    assert raised.value.filename == str(tmp_path / "none.tlv")
    refused = tmp_path / "refused.tlv"
    refused.write_bytes(b"Name\r\n0\r\n")
    records = json_lines(tlvtool("diff", "--json", maps["base"], refused).stdout)
    with pytest.raises(talvor.MapFormatError) as raised:
        talvor.diff(base_map(), refused)
    assert str(raised.value) == records[-1]["error"]["message"] and raised.value.path == str(refused)
