"""Read-only access to Vesk LC-MS data files."""

from ._version import __version__
