"""Exceptions raised for Vesk files that cannot be read."""


class VeskException(Exception):
    """A Vesk file, or a part of it, could not be read. The single argument is the message."""


class VeskVersionException(VeskException):
    """The file's format version is newer than this library reads."""
