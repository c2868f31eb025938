"""The engine's whole-map functions: each runs the code tlvtool runs, on a
talvor.Map or on the path of a map file, and gives what tlvtool gives."""

from __future__ import annotations

import os
import warnings
from typing import Optional, Tuple, Union

import numpy as np

from . import _talvor
from ._errors import ReadWarning, ResizeWarning, SaveWarning

Map = _talvor.Map
MapOrPath = Union[Map, str, bytes, os.PathLike]

__all__ = ["ResizeWarning", "check", "diff", "merge", "resize", "render", "render_png", "textconv"]

#: The places resize can put the old map in the new one.
ANCHORS = ("nw", "n", "ne", "w", "center", "e", "sw", "s", "se")


def _os_path(path) -> bytes:
    """A path as the system takes it: str, bytes or os.PathLike."""
    try:
        named = os.fsencode(path)
    except TypeError:
        raise TypeError(f"a path is a str, bytes or os.PathLike, not {type(path).__name__}") from None
    if b"\0" in named:  # the system would take the path only up to it: another file
        raise ValueError(f"the path {os.fsdecode(named)!r} holds a zero byte")
    return named


def _given(map):
    """A Map as it is, a path as the system takes it."""
    if isinstance(map, Map):
        return map
    try:
        return _os_path(map)
    except TypeError:
        raise TypeError(f"a map is a talvor.Map or the path of a map file (str or os.PathLike), "
                        f"not {type(map).__name__}") from None


def _warn(notes, category, stacklevel: int = 3) -> None:
    for note in notes:
        warnings.warn(category(note), stacklevel=stacklevel)


def resize(m: MapOrPath, width: int, height: int, anchor: str = "center", ring: bool = False,
           *, move_ring: bool = False) -> Map:
    """A new map of width x height cells holding the cells of ``m``, by tlvtool resize's rules.

    Args:
        m: a talvor.Map, or the path of a map file (read a column at a time).
        width, height: the new size, 1 to 9999 each.
        anchor: where the old map goes: "nw", "n", "ne", "w", "center", "e",
            "sw", "s" or "se" (tlvtool's --anchor; its default there is "nw").
            Along an axis where it is centred, the old map's first column or
            row lands at floor((new - old) / 2). Cut where the new map is smaller.
        ring: make the new map's outer ring indestructible walls, as a new
            map's is, over the cells that land there (--ring).
        move_ring: as ring, and open the old map's border: each of its cells
            inside the new ring that is still the ring's wall becomes empty
            floor (--move-ring).

    Returns:
        A new talvor.Map with the old map's name, game mode and textures.
        New cells are empty floor.

    Raises:
        ValueError: a size outside 1 to 9999 or an unknown anchor.
        MapFormatError, OSError, MemoryError: as talvor.load raises them.

    Lost player or flag spawns come as talvor.ResizeWarning; a file that
    ended early as talvor.ReadWarning.
    """
    made, notes = _talvor._resize(_given(m), _whole(width, "width"), _whole(height, "height"),
                                  str(anchor), bool(ring), bool(move_ring))
    for note in notes:
        category = ResizeWarning if note.startswith("the resized map has lost") else ReadWarning
        warnings.warn(category(note), stacklevel=2)
    return made


def _index(value, what: str) -> int:
    try:
        return int(value.__index__())
    except AttributeError:
        raise TypeError(f"the {what} is a whole number, not {type(value).__name__}") from None


#: The most a count of listed cells can be: with it, every cell is listed.
_ALL_CELLS = (1 << 64) - 1


def _whole(value, what: str) -> int:
    """A whole number the engine takes as a 64-bit one; larger ones are out of any range it has."""
    number = _index(value, what)
    if not -(1 << 63) <= number < (1 << 63):
        raise ValueError(f"the {what} {number} is out of range")
    return number


def _select(select) -> Optional[Tuple[int, int]]:
    return _pair(select, "selected cell")


def _cell(cell) -> Optional[int]:
    return None if cell is None else _whole(cell, "cell size")


def render(m: MapOrPath, cell: Optional[int] = None, grid: bool = False, *,
           select: Optional[Tuple[int, int]] = None, problems: bool = False) -> np.ndarray:
    """The whole map as an image in the editor's colours, as tlvtool render draws it.

    Args:
        m: a talvor.Map, or the path of a map file.
        cell: pixels per cell, 1 to 9999; by default 8, or fewer where the
            longer side would pass 4096 pixels (at least 1), as tlvtool's --cell.
        grid: one-pixel white lines between cells, as in the editor (with 3
            or more pixels a cell).
        select: a cell (x, y) outlined as the editor outlines the selection.
        problems: frame in magenta every cell with a problem check lists by cell.

    Returns:
        A numpy uint8 array of shape (height in pixels, width in pixels, 3),
        RGB, row by row.

    Raises:
        ValueError: a cell size outside 1 to 9999, a selected cell outside
            the map, or an image over 16384 pixels a side or 1 GiB.
        MapFormatError, OSError, MemoryError: as talvor.load raises them.

    A Map's flags are read from their bytes: any byte but 0 is set.
    """
    image, notes = _talvor._render(_given(m), _cell(cell), bool(grid), _select(select), bool(problems))
    _warn(notes, ReadWarning)
    return image


def render_png(m: MapOrPath, path, cell: Optional[int] = None, grid: bool = False, *,
               select: Optional[Tuple[int, int]] = None, problems: bool = False) -> None:
    """Writes the map's image (see render) to ``path`` as a PNG file, as tlvtool render does.

    The image goes to a new file beside the target, renamed over it once
    complete: on any failure the target is as it was. Only a regular file
    (or a new name) is replaced, never the map file being drawn.

    Raises:
        OSError: the target cannot be written (a folder, a missing folder,
            no permission), or is the map file itself; nothing is written.
        ValueError, MapFormatError, MemoryError: as render raises them.
    """
    notes = _talvor._render_png(_given(m), _os_path(path), _cell(cell), bool(grid), _select(select),
                                bool(problems))
    _warn(notes, ReadWarning)


def textconv(m: MapOrPath) -> str:
    """The map as text a reviewer can read, exactly as tlvtool textconv prints it.

    The header, then one line per cell in file order: "X,Y" and the cell in
    words with texture and power-up names. Names are shown with control
    bytes escaped, as on a terminal.

    Args:
        m: a talvor.Map, or the path of a map file.

    Returns:
        The text, lines ending in a newline. A file that ended early ends
        with the line saying so; a file that is not a map is shown as far as
        it reads, then as it stands (and a talvor.ReadWarning says why).

    Raises:
        OSError: the file cannot be opened.
    """
    text, notes = _talvor._textconv(_given(m))
    _warn(notes, ReadWarning)
    return text


def merge(base: MapOrPath, ours: MapOrPath, theirs: MapOrPath, prefer: Optional[str] = None,
          offset: Optional[Tuple[int, int]] = None, out=None):
    """Merges the changes ``ours`` and ``theirs`` made to ``base``, as tlvtool merge does.

    Cells only one side changed take that side's cell; cells both changed
    alike take it; cells both changed differently are conflicts, which keep
    one side's cell. The name, the game mode and the texture list merge the
    same way. The merged map is always whole.

    Args:
        base, ours, theirs: each a talvor.Map or the path of a map file.
        prefer: the side a conflict keeps: None or "ours" (tlvtool's
            default), or "theirs".
        offset: (dx, dy), where the side that resized put base, rather than
            what the cells tell (tlvtool merge --offset).
        out: a path to write the merged map to, as tlvtool merge -o writes
            it: streamed (with paths given, no grid is held) through a new
            file renamed over the target once whole.

    Returns:
        (merged, conflicts): merged is a new talvor.Map, or None when it was
        written to ``out``. conflicts is a list of dicts in the merged file's
        order, each with "place" ("X,Y", None for the header and the whole
        map), "x" and "y" (the cell in the merged map, or None), "was"
        ([x, y] of the cell in base when a resize moved it, else None),
        "kind" ("cell", "name", "texture", "size", "cannot-tell-where" or
        "both-added") and "text", the words tlvtool merge prints for it
        ("conflict: ours wall ..., theirs ..., base ..."), escaped as on a
        terminal.

    Raises:
        ValueError: an unknown ``prefer``, an offset out of range, or an
            offset given for three maps of one size.
        MapFormatError: a file refused or ended before all its cells (a
            merge would take the cells it lacks for changes).
        OSError: a file that cannot be read, or ``out`` that cannot be written
            (then it is as it was).
        MemoryError: as talvor.load raises it.
    """
    if prefer not in (None, "ours", "theirs"):
        raise ValueError(f'prefer is None, "ours" or "theirs", not {prefer!r}')
    merged, conflicts, notes = _talvor._merge(_given(base), _given(ours), _given(theirs), prefer == "theirs",
                                              _pair(offset, "offset"), None if out is None else _os_path(out))
    _warn(notes, SaveWarning)
    return merged, conflicts


def _pair(pair, what: str) -> Optional[Tuple[int, int]]:
    if pair is None:
        return None
    dx, dy = pair
    return _whole(dx, what), _whole(dy, what)


def check(m_or_path: MapOrPath, *, cells="all") -> dict:
    """What tlvtool check finds in a map: its record of ``tlvtool check --json``.

    Args:
        m_or_path: a talvor.Map, or the path of a map file (read as it
            streams, no grid held, as tlvtool check reads it).
        cells: how many cells each problem lists, in file order: "all"
            (tlvtool's --cells all) or a whole number from 0.

    Returns:
        A dict with the keys of tlvtool check --json, in its order: "file"
        (the path, or "<map>" for a Map), "name", "width", "height",
        "capture_the_flag", "textures", "walls", "floor", "power_ups",
        "player_spawns", "flag_spawns", "ended_early", "cells_read" and
        "problems", a list of dicts with "rule", "team" (1, 2 or None),
        "count", "cells" (a list of [x, y]) and "message". Texts from the
        file are escaped as tlvtool escapes them on a terminal.

    Raises:
        ValueError: ``cells`` is neither "all" nor a whole number from 0.
        MapFormatError: a file the reader refuses (with .path, .line, .column).
        OSError, MemoryError: as talvor.load raises them.

    A Map's flags are read from their bytes: any byte but 0 is set.
    """
    if cells == "all":
        listed = _ALL_CELLS
    else:
        listed = _index(cells, "number of cells")
        if listed < 0:
            raise ValueError(f'cells is "all" or a whole number from 0, not {cells}')
    return _talvor._check(_given(m_or_path), min(listed, _ALL_CELLS))


def diff(a: MapOrPath, b: MapOrPath, *, offset: Optional[Tuple[int, int]] = None,
         limit: Optional[int] = None) -> list:
    """What changed from map ``a`` to map ``b``: the records of ``tlvtool diff --json a b``.

    Maps of the same size are compared cell by cell; maps of different sizes
    through the offset where a resize put ``a`` in ``b``, found from the
    cells unless given. With paths, both are read as they stream (no grid
    held), as tlvtool diff reads them.

    Args:
        a, b: each a talvor.Map or the path of a map file.
        offset: (dx, dy), where a's cell (0, 0) lies in b (tlvtool's --offset).
        limit: list at most this many changed cells; the rest are counted.

    Returns:
        A list of dicts in tlvtool's order: the headers' record ("old_file",
        "new_file", and "name", "size", "capture_the_flag", "offset" where
        they differ), one {"texture", "old", "new"} for each texture position
        that differs, one {"x", "y", "fields"} for each changed cell (each
        field {"old", "new"}, texture names beside the indices), then
        {"counts": {...}}. A Map is named "<map>".

    Raises:
        ValueError: a negative limit.
        MapFormatError, OSError, MemoryError: as talvor.load raises them.

    A file that ended early is compared as far as it goes, its missing cells
    as reset contents, and a talvor.ReadWarning says so.
    """
    if limit is not None:
        limit = _index(limit, "limit")
        if limit < 0:
            raise ValueError(f"limit is a whole number of cells from 0, not {limit}")
        limit = min(limit, _ALL_CELLS)
    records, notes = _talvor._diff(_given(a), _given(b), _pair(offset, "offset"), limit)
    _warn(notes, ReadWarning)
    return records
