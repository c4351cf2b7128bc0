"""Read-only access to Vesk LC-MS data files."""

__version__ = "0.1.0"
