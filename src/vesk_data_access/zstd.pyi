# Type stubs of vesk_data_access.zstd; help() shows the descriptions.
from _typeshed import ReadableBuffer

from vesk_data_access.exception import VeskException

class ZstdError(VeskException): ...

MAX_DECOMPRESSED_SIZE: int

def decompress(data: ReadableBuffer) -> bytes: ...
