# Type stubs of vesk_data_access.exception.
# The docstrings are the module's help texts, written in by scripts/stub_docs.py.
"""Exceptions raised for Vesk files that cannot be read."""

class VeskException(Exception):
    """A Vesk file, or a part of it, could not be read.

    The one argument, and the text of the exception, is the library's message: it names what
    could not be read ("Vesk symbol could not be read", "File is corrupted", ...) and, for a
    bad value, ends with "Value = " and the value. Also raised for a missing file ("File not
    found: " and the path) and for a measurement index out of range ("Index out of range").
    """

class VeskVersionException(VeskException):
    """The file's format version is newer than this library reads.

    The message names the version: "Unsupported Version: 3.7.0. Please update Vesk API.".
    """
