# Type stubs of vesk_data_access; help() shows the descriptions.
from vesk_data_access._version import __version__ as __version__
