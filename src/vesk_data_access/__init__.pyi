# Type stubs of vesk_data_access.
# The docstrings are the module's help texts, written in by scripts/stub_docs.py.
"""Read-only access to Vesk LC-MS data files."""
from vesk_data_access._version import __version__ as __version__
