"""Maps of the TALVOR game, read, edited and written by the editor's own engine.

A map is a grid of cells, each a wall (with a texture for its top and each
face) or floor (with a power-up, spawns, flags, teams, lava, ice, turrets and
burst arrows), stored as a ``.tlv`` text file. This package reads and writes
those files exactly as the editor and tlvtool do, and gives the grid to numpy
without a copy, so whole-map edits are array operations::

    import talvor
    m = talvor.load("arena.tlv")
    c = m.cells                              # numpy view, c[x, y]
    stone = m.texture("stone.bmp")           # its index, added when absent
    c["top"][c["wall"] & (c["top"] == m.texture("brick.bmp"))] = stone
    m.save("arena.tlv")

Every failure raises: talvor.MapFormatError (a ValueError, with .path,
.line and .column) for a file the reader refuses, OSError for a file that
cannot be opened or saved (the file on disk is then as it was), MemoryError
for a map that does not fit in the memory the process can get. What a read
or a save has to tell besides comes as talvor.ReadWarning or
talvor.SaveWarning through the warnings module.
"""

from __future__ import annotations

import operator
import os
from collections.abc import Iterable, Iterator, MutableSequence

import numpy as np

from . import _talvor
from ._engine import _os_path, _warn
from ._errors import MapFormatError, ReadWarning, SaveWarning

__all__ = [
    "CELL", "POWER_UPS", "Map", "Textures", "MapFormatError", "ReadWarning", "SaveWarning",
    "cell", "load", "loads",
]

#: The numpy dtype of one cell: the record's fields in the record's order and
#: layout. Flags are numpy bools; power_type, top, north, south, east and west
#: are 32-bit integers (texture indices are positions in Map.textures).
CELL: np.dtype = _talvor.CELL

#: The power-up kinds by number (1 to 17) and their names, as the editor lists
#: them. A floor cell's power_type is one of these, or 0 for none.
POWER_UPS: dict[int, str] = _talvor.POWER_UPS

Map = _talvor.Map

_FIELDS = frozenset(CELL.names)


def cell(**fields) -> np.void:
    """One cell value of dtype CELL: empty floor, with the fields given.

    ``talvor.cell(wall=True, top=2, indestructible=True)`` is a wall;
    ``talvor.cell(power_type=3)`` a floor cell that spawns power-up 3. When
    ``power`` is not given it follows ``power_type``, as the map file keeps
    it (the file stores only the kind). Unknown field names raise TypeError;
    a number outside the field's 32 bits, ValueError.
    """
    unknown = sorted(set(fields) - _FIELDS)
    if unknown:
        raise TypeError(f"talvor.cell() has no field {', '.join(unknown)}; "
                        f"its fields are {', '.join(CELL.names)}")
    value = np.zeros((), dtype=CELL)
    for name, field in fields.items():
        if CELL.fields[name][0].kind == "i" and not isinstance(field, (bool, np.bool_)):
            number = int(field.__index__()) if hasattr(field, "__index__") else None
            if number is None:
                raise TypeError(f"talvor.cell(): {name} is a whole number, not {type(field).__name__}")
            if not -2**31 <= number < 2**31:
                raise ValueError(f"talvor.cell(): {name}={number} is outside the field's 32 bits")
        value[name] = field
    if "power" not in fields:
        value["power"] = value["power_type"] != 0
    return value[()]


def _cell_at(map: Map, key) -> tuple[int, int]:
    if not (isinstance(key, tuple) and len(key) == 2):
        raise TypeError("a map is indexed by a cell, m[x, y]; use m.cells for slices")
    try:
        x, y = (operator.index(k) for k in key)  # numpy's integers too, never a float or a str
    except TypeError:
        raise TypeError("a cell's x and y are integers; use m.cells for slices") from None
    if not (0 <= x < map.width and 0 <= y < map.height):
        raise IndexError(f"cell ({x}, {y}) is outside the map of {map.width} x {map.height} cells")
    return x, y


def _getitem(self: Map, key) -> np.void:
    """m[x, y]: a copy of cell (x, y), a talvor.cell value."""
    x, y = _cell_at(self, key)
    return self.cells[x, y].copy()


def _setitem(self: Map, key, value) -> None:
    """m[x, y] = talvor.cell(...): cell (x, y) becomes that value."""
    x, y = _cell_at(self, key)
    if not (isinstance(value, (np.void, np.ndarray)) and value.dtype == CELL):
        raise TypeError(f"a cell is a talvor.cell(...) value (dtype talvor.CELL), not {type(value).__name__}")
    self.cells[x, y] = value


class Textures(MutableSequence):
    """A map's texture names, in list order: a list of str that is the map's own.

    A cell's ``top``, ``north``, ... are positions in this list. Names are
    shown as the editor shows them; a name given as str is stored as UTF-8,
    and names nobody changes keep their bytes. Each must be one word of 1 to
    255 bytes (ValueError otherwise). ``bytes()`` gives the exact bytes.
    """

    __slots__ = ("_map",)

    def __init__(self, map: Map) -> None:
        self._map = map

    def _names(self) -> list[bytes]:
        return self._map._texture_bytes()

    def __len__(self) -> int:
        return len(self._names())

    def __getitem__(self, index):
        names = self._names()
        if isinstance(index, slice):
            return [_talvor._shown_text(name) for name in names[index]]
        return _talvor._shown_text(names[index])

    def __setitem__(self, index, value) -> None:
        names = self._names()
        if isinstance(index, slice):
            names[index] = list(value)
        else:
            names[index] = value
        self._map._set_texture_bytes(names)

    def __delitem__(self, index) -> None:
        names = self._names()
        del names[index]
        self._map._set_texture_bytes(names)

    def insert(self, index: int, value: str) -> None:
        names = self._names()
        names.insert(index, value)
        self._map._set_texture_bytes(names)

    # A map's names moved or taken whole keep their bytes, not their shown text.
    def extend(self, values: Iterable[str | bytes]) -> None:
        names = self._names()
        names.extend(values.bytes() if isinstance(values, Textures) else list(values))
        self._map._set_texture_bytes(names)

    def reverse(self) -> None:
        names = self._names()
        names.reverse()
        self._map._set_texture_bytes(names)

    def __iter__(self) -> Iterator[str]:
        return iter([_talvor._shown_text(name) for name in self._names()])

    def __contains__(self, value) -> bool:
        return value in list(self)

    def __eq__(self, other) -> bool:
        if isinstance(other, (Textures, list, tuple)):
            return list(self) == list(other)
        return NotImplemented

    def __repr__(self) -> str:
        return repr(list(self))

    def bytes(self) -> list[bytes]:
        """The names' exact bytes, as a save writes them."""
        return self._names()


def _get_textures(self: Map) -> Textures:
    return Textures(self)


def _set_textures(self: Map, names: Iterable[str | bytes]) -> None:
    # A map's own list (m.textures += [...] ends so) gives its bytes, not the names as shown.
    self._set_texture_bytes(names.bytes() if isinstance(names, Textures) else list(names))


def _texture(self: Map, name: str | bytes) -> int:
    """The index of texture ``name`` in m.textures, added at the end when absent.

    A str is compared with the names as shown, bytes with their bytes.
    """
    names = self.textures.bytes() if isinstance(name, (bytes, bytearray)) else list(self.textures)
    if name in names:
        return names.index(name)
    self.textures.append(name)
    return len(names)


_FACES = ("top", "north", "south", "east", "west")


def _replace_texture(self: Map, old: str, new: str) -> int:
    """Every face that shows texture ``old`` shows ``new`` instead; returns how many.

    When the map has no ``new`` yet, ``old`` is renamed in the list and the
    cells keep their positions. When it has both, ``old`` leaves the list
    and the positions after it move up one place, in the list and in every
    cell. Raises ValueError when the map has no texture ``old``.
    """
    names = list(self.textures)
    if old not in names:
        raise ValueError(f"the map has no texture {old!r}")
    i = names.index(old)
    c = self.cells
    used = sum(int(np.count_nonzero(c[face] == i)) for face in _FACES)
    if old == new:
        return 0
    if new not in names:
        self.textures[i] = new
        return used
    j = names.index(new)
    for face in _FACES:
        texture = c[face]
        texture[texture == i] = j
        texture[texture > i] -= 1
    del self.textures[i]
    return used


def _save(self: Map, path) -> None:
    """Saves the map to ``path`` as the editor's Save does.

    The bytes go to a new file beside the target, which takes the old file's
    owner, group, mode and extended attributes, is flushed to disk and only
    then renamed over it: on any failure (OSError) the old file is as it was.
    Only a regular file (or a new name) is written. What the user should hear
    besides comes as talvor.SaveWarning.
    """
    notes, without_kind, kind_only = self._save(_os_path(path))
    _warn(notes, SaveWarning, 3)
    if without_kind[0]:
        count, (x, y) = without_kind
        _warn([f"{os.fsdecode(path)}: {_cells(count, x, y)} power set with power_type 0: "
               f"{'it is' if count == 1 else 'they are'} saved without a power-up"], SaveWarning, 3)
    if kind_only[0]:
        count, (x, y) = kind_only
        _warn([f"{os.fsdecode(path)}: {_cells(count, x, y)} a power_type with power not set: "
               f"{'it reads' if count == 1 else 'they read'} back as power-up spawns"], SaveWarning, 3)


def _cells(count: int, x: int, y: int) -> str:
    if count == 1:
        return f"1 cell (at {x}, {y}) has"
    return f"{count} cells (the first at {x}, {y}) have"


def _repr(self: Map) -> str:
    """repr(m): the map's name, size, game mode and texture count."""
    count = len(self._texture_bytes())
    mode = ", capture-the-flag" if self.capture_the_flag else ""
    return (f"<talvor.Map {self.name!r}, {self.width} x {self.height} cells{mode}, "
            f"{count} texture{'' if count == 1 else 's'}>")


Map.textures = property(_get_textures, _set_textures, doc=Textures.__doc__)
Map.texture = _texture
Map.replace_texture = _replace_texture
Map.save = _save
Map.__getitem__ = _getitem
Map.__setitem__ = _setitem
Map.__repr__ = _repr
# Named as the methods they are, so that help(talvor.Map) shows them so.
for _name, _method in (("texture", _texture), ("replace_texture", _replace_texture), ("save", _save), ("__getitem__", _getitem),
                       ("__setitem__", _setitem), ("__repr__", _repr)):
    _method.__name__, _method.__qualname__ = _name, f"Map.{_name}"
del _name, _method


def load(path) -> Map:
    """Reads the map file at ``path`` (str or os.PathLike) with the editor's reader.

    Raises MapFormatError for a file the reader refuses (with .path, .line and
    .column), OSError for one that cannot be opened, MemoryError for a map
    that does not fit. A file that ended before all its cells loads, with
    m.ended_early set, m.cells_read, and a talvor.ReadWarning.
    """
    map, notes = _talvor._load(_os_path(path))
    _warn(notes, ReadWarning, 3)
    return map


def loads(data: bytes | bytearray | memoryview) -> Map:
    """Reads a map from the bytes of a map file; errors name the source "<bytes>"."""
    map, notes = _talvor._loads(data)
    _warn(notes, ReadWarning, 3)
    return map


# The engine's whole-map functions, as tlvtool runs them.
from . import _engine  # noqa: E402
from ._engine import ResizeWarning, check, diff, merge, render, render_png, resize, textconv  # noqa: E402,F401

__all__ += _engine.__all__
