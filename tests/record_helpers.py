"""Reading single records and files from bytes in the tests of the file structure."""

from vesk_data_access._internal import _description, _index

from private import Private


def reader_for(make_reader, data: bytes, version=(3, 6, 0)):
    """A reader over `data` that already holds the format `version` (None: no version)."""
    reader = make_reader(data)
    if version is not None:
        Private(reader).set_version(*version)
    return reader


def position(reader) -> int:
    return Private(reader).get_absolute_position()


def read_description(make_reader, class_name: str, data: bytes, version=(3, 6, 0), *args):
    """Creates the `_description` record `class_name` and reads it from `data`. Returns the
    record and the reader (to check how many bytes were consumed)."""
    cls = getattr(_description, class_name)
    reader = reader_for(make_reader, data, version)
    record = Private(cls).create_instance(*args)
    Private(record).read(reader)
    return record, reader


def open_jump_table(make_reader, data: bytes):
    reader = make_reader(data)
    return Private(_index.JumpTable).create_instance(reader), reader


def enum_error(cls, value) -> str:
    """The text of the ValueError that the enumeration's own lookup raises for `value`."""
    try:
        cls(value)
    except ValueError as error:
        return str(error)
    raise AssertionError(f"{cls.__name__}({value}) is a member")


def fold(*terms):
    """The value hash: 1 folded as 31 * result + term over the terms."""
    result = 1
    for term in terms:
        result = 31 * result + term
    return result


def h(value):
    """A field's term of the value hash: 0 for None, else its hash."""
    return 0 if value is None else hash(value)
