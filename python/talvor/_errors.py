"""The exceptions and warnings of the talvor package."""

from __future__ import annotations


class MapFormatError(ValueError):
    """A map file the reader refuses.

    ``str(error)`` is the message tlvtool gives; ``path`` names the file
    (``"<bytes>"`` for talvor.loads), ``line`` and ``column`` (from 1) say
    where, or are None when the refusal concerns the file as a whole.
    """

    def __init__(self, message: str, path: str | None = None, line: int | None = None,
                 column: int | None = None) -> None:
        super().__init__(message)
        self.path = path
        self.line = line
        self.column = column

    def __reduce__(self):
        return (type(self), (str(self), self.path, self.line, self.column))


class ReadWarning(UserWarning):
    """A map file read with something to tell: it ended before all its cells,
    or its cells stop standing one a line."""


class SaveWarning(UserWarning):
    """A save that succeeded with something to tell: a file with several names
    replaced under one, attributes that could not be kept, or power-ups that
    the file keeps only as their kind."""


class ResizeWarning(UserWarning):
    """A resize that lost player spawns or flag spawns of the old map."""
