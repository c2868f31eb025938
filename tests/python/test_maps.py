"""Maps from Python: reading and writing by the editor's rules, the grid seen
through numpy, and every failure raised as what it is."""

import gc
import os
import pathlib
import resource
import stat
import subprocess
import sys
import threading
import warnings

import numpy as np
import pytest

import talvor

TLVTOOL = os.environ["TLVTOOL"]
CORPUS = pathlib.Path(__file__).resolve().parents[2] / "fuzz" / "corpus"


def tlvtool(*args, **kwargs):
    return subprocess.run([TLVTOOL, *map(str, args)], capture_output=True, **kwargs)


def said(run):
    """What tlvtool said on standard error, as text: it escapes a backslash
    for the terminal, which a Python message has no need of."""
    return run.stderr.decode().replace("\\\\", "\\")


def sample_map():
    """A small map with something in every field kind."""
    m = talvor.Map(7, 5, name="Arena", capture_the_flag=True, textures=["rock.bmp", "sand.bmp"])
    m[2, 2] = talvor.cell(wall=True, top=1, north=1, west=1, invisible=True)
    m[3, 1] = talvor.cell(power_type=3, spawn=True, team=True, ice=True, turret=True)
    m[4, 3] = talvor.cell(flag=True, lava=True, burst=True, top=7)  # an index past the list is kept
    m[5, 3] = talvor.cell(power_type=-4)                            # so is a kind outside 0-17
    return m


# Reading and writing: the same bytes as tlvtool, which uses the editor's reader and writer.

@pytest.mark.parametrize("path", sorted(CORPUS.iterdir()), ids=lambda p: p.name)
def test_load_and_save_as_tlvtool_copy(path, tmp_path):
    copied = tmp_path / "copied.tlv"
    tool = tlvtool("copy", path, copied)
    if tool.returncode == 2:  # refused: the module refuses it with the same words
        with pytest.raises((talvor.MapFormatError, OSError)) as raised:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", talvor.ReadWarning)
                talvor.load(path)
        assert tool.stderr.decode().startswith("tlvtool: " + str(raised.value).split(":")[0])
        if isinstance(raised.value, talvor.MapFormatError):
            assert f"tlvtool: {raised.value}" in said(tool)
            assert raised.value.path == str(path)
        return
    with warnings.catch_warnings(record=True) as heard:
        warnings.simplefilter("always")
        m = talvor.load(path)
    assert m.ended_early == (tool.returncode == 3)
    if m.ended_early:
        assert any(isinstance(w.message, talvor.ReadWarning) and "ended after" in str(w.message) for w in heard)
    expected = copied.read_bytes()
    assert m.dumps() == expected
    saved = tmp_path / "saved.tlv"
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", talvor.SaveWarning)
        m.save(saved)
    assert saved.read_bytes() == expected
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", talvor.ReadWarning)
        assert talvor.loads(path.read_bytes()).dumps() == expected


def test_new_map_is_tlvtool_new(tmp_path):
    made = tmp_path / "new.tlv"
    assert tlvtool("new", 60, 40, made, "--name", "Arena", "--ctf", "--texture", "rock.bmp").returncode == 0
    m = talvor.Map(60, 40, name="Arena", capture_the_flag=True, textures=["rock.bmp"])
    assert m.dumps() == made.read_bytes()
    assert (m.width, m.height, m.name, m.capture_the_flag, list(m.textures)) == (60, 40, "Arena", True, ["rock.bmp"])
    assert not m.ended_early and m.cells_read == 60 * 40


def test_every_field_survives_a_save(tmp_path):
    m = sample_map()
    m.save(tmp_path / "m.tlv")
    back = talvor.load(tmp_path / "m.tlv")
    assert np.array_equal(back.cells, m.cells)
    assert back.name_bytes == b"Arena" and back.textures == ["rock.bmp", "sand.bmp"]
    assert tlvtool("copy", tmp_path / "m.tlv", tmp_path / "c.tlv").returncode == 0
    assert (tmp_path / "c.tlv").read_bytes() == m.dumps()


def test_loads_takes_any_bytes_like_and_names_its_source():
    data = sample_map().dumps()
    for given in (data, bytearray(data), memoryview(data)):
        assert talvor.loads(given).dumps() == data
    with pytest.raises(talvor.MapFormatError) as raised:
        talvor.loads(data.replace(b"Arena", b"Arena 0", 1))
    assert raised.value.path == "<bytes>" and str(raised.value).startswith('Cannot load "<bytes>", line ')
    assert (raised.value.line, raised.value.column) == (1, 7)  # the width read from "0"


# Names: shown as the editor shows them, kept as bytes, refused when a file could not keep them.

def test_names_keep_their_bytes():
    m = talvor.loads(sample_map().dumps().replace(b"Arena", b"Ar\xe9na", 1).replace(b"sand.bmp", b"s\x80nd.bmp"))
    assert m.name == "Aréna" and m.name_bytes == b"Ar\xe9na"
    assert m.textures == ["rock.bmp", "s€nd.bmp"]
    m.textures.append("ciel.bmp")
    assert m.textures.bytes() == [b"rock.bmp", b"s\x80nd.bmp", b"ciel.bmp"]  # the others untouched
    assert m.texture("s€nd.bmp") == 1 and m.texture("new.bmp") == 3 and len(m.textures) == 4
    m.name = "Résumé"
    assert m.name_bytes == "Résumé".encode()


@pytest.mark.parametrize("change", [
    lambda t: t.__iadd__(["ciel.bmp"]),
    lambda t: t.reverse(),
    lambda t: t.extend(t),
], ids=["append", "reverse", "extend"])
def test_list_operations_keep_the_names_bytes(change):
    m = talvor.loads(sample_map().dumps().replace(b"sand.bmp", b"s\x80nd.bmp"))
    kept = m.textures.bytes()
    textures = m.textures
    change(textures)
    m.textures = textures  # as m.textures += [...] ends
    assert b"s\x80nd.bmp" in m.textures.bytes() and b"s\xe2\x82\xacnd.bmp" not in m.textures.bytes()
    assert set(m.textures.bytes()) - set(kept) <= {b"ciel.bmp"}


def test_names_are_str_or_bytes():
    m = talvor.Map(3, 3)
    for give in (lambda: talvor.Map(3, 3, name=3), lambda: setattr(m, "name", 3), lambda: m.textures.append(3)):
        with pytest.raises(TypeError, match="is a str or bytes, not int"):
            give()
    # A file's name as os.fsdecode gives it keeps the file's bytes.
    assert m.texture(os.fsdecode(b"st\xf6ne.bmp")) == 0 and m.textures.bytes() == [b"st\xf6ne.bmp"]
    m.name = os.fsdecode(b"Ar\xe9na")
    assert m.name_bytes == b"Ar\xe9na" and talvor.Map(3, 3, name=os.fsdecode(b"\xff")).name_bytes == b"\xff"


@pytest.mark.parametrize("name", ["", "two words", "tab\there", "x" * 256])
def test_names_a_file_would_not_keep_are_refused(name):
    m = talvor.Map(3, 3)
    with pytest.raises(ValueError, match="would not read back"):
        m.name = name
    with pytest.raises(ValueError, match="would not read back"):
        m.textures.append(name)
    with pytest.raises(ValueError, match="would not read back"):
        talvor.Map(3, 3, textures=["ok.bmp", name])
    assert m.name == "Name" and m.textures == []


# The grid through numpy: the map's own memory, alive as long as a view is.

def test_cells_are_the_grid_itself():
    m = talvor.Map(20, 10)
    c = m.cells
    assert c.dtype == talvor.CELL and c.shape == (20, 10) and c.flags.writeable
    assert np.shares_memory(c, m.cells)
    c["wall"][5:8, 4] = True
    c["top"][6, 4] = 2
    assert m[6, 4]["wall"] and m[6, 4]["top"] == 2 and m[np.int64(6), np.uint16(4)] == m[6, 4]
    assert talvor.loads(m.dumps())[6, 4] == m[6, 4]
    one = m[6, 4]
    one["top"] = 9  # a copy
    assert m[6, 4]["top"] == 2


def test_a_view_keeps_its_map_alive():
    m = talvor.Map(300, 200, name="Kept")
    m.cells["wall"][:, 100] = True
    v = m.cells
    del m
    gc.collect()
    assert v["wall"].sum() == 2 * 300 + 2 * (200 - 2) + (300 - 2)  # the ring, and the row inside it
    raw = v.view("u1")
    del v
    gc.collect()
    assert raw.sum() > 0


def test_cell_values():
    assert talvor.CELL.names == ("power", "power_type", "spawn", "flag", "team", "lava", "ice", "turret", "burst",
                                 "wall", "invisible", "indestructible", "top", "north", "south", "east", "west")
    assert talvor.CELL.itemsize == 40
    floor = talvor.cell()
    assert not any(floor[name] for name in talvor.CELL.names)
    assert talvor.cell(power_type=3)["power"]             # follows the kind unless given
    assert not talvor.cell(power_type=3, power=False)["power"]
    with pytest.raises(TypeError, match="no field colour"):
        talvor.cell(colour=1)
    assert talvor.POWER_UPS[1] == "Machine Gun" and len(talvor.POWER_UPS) == 17


@pytest.mark.parametrize("key, error", [
    ((7, 0), IndexError), ((0, 5), IndexError), ((-1, 0), IndexError), ((0, -1), IndexError),
    ((slice(0, 2), 0), TypeError), ((1,), TypeError), ((1.5, 0), TypeError),
    ((np.float64(1.5), 0), TypeError), ((1, np.str_("1")), TypeError), ((np.int64(7), np.uint8(0)), IndexError),
    ((2**64, 0), IndexError),
])
def test_cells_outside_the_map(key, error):
    m = sample_map()
    with pytest.raises(error):
        m[key]
    with pytest.raises(error):
        m[key] = talvor.cell()


def test_a_cell_must_be_a_cell_value():
    with pytest.raises(TypeError, match="talvor.cell"):
        sample_map()[1, 1] = 5


@pytest.mark.parametrize("width, height", [(0, 5), (5, 0), (10000, 5), (5, -1), (2**64, 5), (5, -2**70)])
def test_sizes_outside_1_to_9999(width, height):
    with pytest.raises(ValueError, match="outside 1 to 9999"):
        talvor.Map(width, height)


def test_a_flag_byte_other_than_0_or_1_counts_as_set(tmp_path):
    m = talvor.Map(5, 5)
    raw = m.cells.view("u1").reshape(5, 5, 40)
    raw[2, 2, talvor.CELL.fields["wall"][1]] = 2
    raw[2, 3, talvor.CELL.fields["spawn"][1]] = 255
    raw[2, 3, talvor.CELL.fields["power"][1]] = 7  # power set with no kind: saved without it, and said
    with pytest.warns(talvor.SaveWarning, match="power set with power_type 0"):
        m.save(tmp_path / "m.tlv")
    back = talvor.load(tmp_path / "m.tlv")
    assert back[2, 2]["wall"] and back[2, 3]["spawn"] and not back[2, 3]["wall"]
    assert back.dumps() == m.dumps()


# Failures: raised as what they are, with nothing lost.

def test_a_refused_file_says_where(tmp_path):
    bad = tmp_path / "bad.tlv"
    bad.write_bytes(sample_map().dumps().replace(b"\t0\t0\t0\t0\t1\r\n", b"\t0\t0\t0\t0\t2\r\n", 1))
    tool = tlvtool("check", bad)
    with pytest.raises(talvor.MapFormatError) as raised:
        talvor.load(bad)
    error = raised.value
    assert isinstance(error, ValueError)
    assert f"tlvtool: {error}" in said(tool)
    assert error.path == str(bad) and error.line == 10 and error.column == 15


@pytest.mark.parametrize("make, error", [
    (lambda p: None, FileNotFoundError),
    (lambda p: p.mkdir(), IsADirectoryError),
    (lambda p: p.symlink_to("/dev/null"), OSError),  # a device
])
def test_files_that_cannot_be_opened(tmp_path, make, error):
    path = tmp_path / "map.tlv"
    make(path)
    with pytest.raises(error) as raised:
        talvor.load(path)
    assert raised.value.filename == str(path)
    assert str(path) in str(raised.value)


def test_a_failed_save_leaves_everything_as_it_was(tmp_path):
    m = sample_map()
    folder = tmp_path / "folder.tlv"
    folder.mkdir()
    (folder / "inside").write_text("kept")
    with pytest.raises(IsADirectoryError) as raised:
        m.save(folder)
    assert raised.value.filename == str(folder)
    assert (folder / "inside").read_text() == "kept"
    with pytest.raises(FileNotFoundError):
        m.save(tmp_path / "no" / "such" / "m.tlv")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["folder.tlv"]


@pytest.mark.parametrize("call", [
    lambda p: talvor.load(p),
    lambda p: sample_map().save(p),
    lambda p: talvor.check(p),
    lambda p: talvor.render_png(sample_map(), p),
    lambda p: talvor.merge(sample_map(), sample_map(), sample_map(), out=p),
], ids=["load", "save", "check", "render_png", "merge"])
def test_a_path_with_a_zero_byte_names_no_file(tmp_path, call):
    kept = tmp_path / "map.tlv"
    kept.write_bytes(b"kept")  # what the system would take the path for
    with pytest.raises(ValueError, match="zero byte"):
        call(f"{kept}\0.png")
    assert kept.read_bytes() == b"kept" and list(tmp_path.iterdir()) == [kept]


def test_a_save_keeps_the_files_mode(tmp_path):
    path = tmp_path / "m.tlv"
    path.write_bytes(b"old")
    path.chmod(0o640)
    sample_map().save(os.fsencode(path))  # bytes paths too
    assert stat.S_IMODE(path.stat().st_mode) == 0o640
    assert path.read_bytes() == sample_map().dumps()


def test_a_file_that_ended_early(tmp_path):
    data = sample_map().dumps()
    cut = tmp_path / "cut.tlv"
    lines = data.split(b"\r\n")
    cut.write_bytes(b"\r\n".join(lines[:9 + 9]) + b"\r\n")  # the header's 9 lines, then 9 cells
    with pytest.warns(talvor.ReadWarning, match="ended after 9 of 35 cells"):
        m = talvor.load(cut)
    assert m.ended_early and m.cells_read == 9
    assert not m[4, 3]["flag"]  # cells the file lacks: reset contents
    assert m[2, 0]["indestructible"] and sample_map()[4, 3]["flag"]


MEMORY_SCRIPT = """
import resource, talvor
resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
for make in (lambda: talvor.Map(9999, 9999), lambda: talvor.load(PATH)):
    try:
        make()
    except MemoryError as error:
        print(error)
"""


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="AddressSanitizer's shadow memory needs more address space than the limit leaves")
def test_a_map_that_does_not_fit_raises_memory_error(tmp_path):
    big = tmp_path / "big.tlv"
    assert tlvtool("new", 9999, 9999, big).returncode == 0
    run = subprocess.run([sys.executable, "-c", MEMORY_SCRIPT.replace("PATH", repr(str(big)))],
                         capture_output=True, text=True, env=os.environ)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert len(lines) == 2
    assert lines[0].startswith("Not enough memory for a map of 9999 x 9999 cells")
    assert lines[1].startswith(f'Cannot load "{big}": Not enough memory for a map of 9999 x 9999 cells')


# Threads: maps are independent, and the reading and writing leave the interpreter free.

def test_threads_load_and_save_different_maps_at_once(tmp_path):
    sources = []
    for i in range(6):
        m = talvor.Map(300 + i, 200, name=f"M{i}")
        m.cells["top"] = np.arange(m.width * m.height, dtype=np.int32).reshape(m.width, m.height) % (i + 3)
        m.save(tmp_path / f"m{i}.tlv")
        sources.append(m.dumps())
    results, failures = {}, []

    def work(i):
        try:
            for _ in range(5):
                m = talvor.load(tmp_path / f"m{i}.tlv")
                m.save(tmp_path / f"copy{i}.tlv")
            results[i] = (tmp_path / f"copy{i}.tlv").read_bytes()
        except Exception as error:  # reported below, with the others
            failures.append(error)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
    assert [results[i] for i in range(6)] == sources


@pytest.mark.parametrize("names, old, new, after", [
    (["rock.bmp", "brick.bmp", "moss.bmp"], "brick.bmp", "stone.bmp", ["rock.bmp", "stone.bmp", "moss.bmp"]),
    (["brick.bmp", "rock.bmp", "stone.bmp"], "brick.bmp", "stone.bmp", ["rock.bmp", "stone.bmp"]),
    (["stone.bmp", "rock.bmp", "brick.bmp", "moss.bmp"], "brick.bmp", "stone.bmp", ["stone.bmp", "rock.bmp", "moss.bmp"]),
])
def test_replace_texture_keeps_every_other_face_on_its_name(names, old, new, after):
    m = talvor.Map(6, 6, textures=names)
    rng = np.random.default_rng(5)
    for face in ("top", "north", "south", "east", "west"):
        m.cells[face] = rng.integers(0, len(names), size=(6, 6))
    before = {face: [[names[i] for i in column] for column in m.cells[face]] for face in ("top", "north", "south", "east", "west")}
    used = sum(row.count(old) for face in before.values() for row in face)
    assert m.replace_texture(old, new) == used
    assert list(m.textures) == after
    for face, columns in before.items():
        shown = [[m.textures[i] for i in column] for column in m.cells[face]]
        assert shown == [[new if name == old else name for name in column] for column in columns]
    with pytest.raises(ValueError, match="no texture"):
        m.replace_texture(old, new)


def test_load_reads_a_pipe_given_by_name(tmp_path):
    data = talvor.Map(300, 200, name="Piped").dumps()  # more than a pipe holds at once
    fifo = tmp_path / "map.fifo"
    os.mkfifo(fifo)

    def write_fifo():
        with open(fifo, "wb") as f:
            f.write(data)

    writer = threading.Thread(target=write_fifo)
    writer.start()
    got = None
    for _ in range(500):
        try:
            got = talvor.load(fifo)
            break
        except talvor.MapFormatError as error:  # opened before the writer: nothing came yet
            assert "empty" in str(error)
            threading.Event().wait(0.01)
    writer.join()
    assert got is not None and got.dumps() == data

    read_end, write_end = os.pipe()
    threading.Thread(target=lambda: (os.write(write_end, data[:50000]), os.write(write_end, data[50000:]),
                                     os.close(write_end))).start()
    assert talvor.load(f"/dev/fd/{read_end}").dumps() == data
    os.close(read_end)


def test_cell_numbers_must_fit_their_field():
    assert talvor.cell(top=2**31 - 1)["top"] == 2**31 - 1 and talvor.cell(west=-2**31)["west"] == -2**31
    assert talvor.cell(top=np.int64(5))["top"] == 5
    for given in (2**31, -2**31 - 1, 2**32 + 1):
        with pytest.raises(ValueError, match="outside the field's 32 bits"):
            talvor.cell(top=given)
    with pytest.raises(TypeError, match="whole number"):
        talvor.cell(power_type=2.5)


def test_texture_by_bytes_finds_the_same_name():
    m = talvor.loads(talvor.Map(3, 3, textures=[b"caf\xe9.bmp"]).dumps())
    assert m.texture(b"caf\xe9.bmp") == 0 and m.texture("café.bmp") == 0 and len(m.textures) == 1
    assert m.texture(b"new.bmp") == 1 and m.texture(b"new.bmp") == 1 and len(m.textures) == 2
