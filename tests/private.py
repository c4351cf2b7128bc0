"""The one way the tests reach class-private members, under the mangled names the package gives
them: Private(reader).read_int32 is reader._QepFileReader__read_int32."""

import pytest

from vesk_data_access.exception import VeskException


class Private:
    """The class-private members of `obj`, read and assigned by their plain names. They are
    mangled with the name of obj's class (of obj itself when it is a class), or with
    `class_name` for a member that carries another class's name."""

    def __init__(self, obj, class_name: str | None = None):
        if class_name is None:
            class_name = (obj if isinstance(obj, type) else type(obj)).__name__
        object.__setattr__(self, "_obj", obj)
        object.__setattr__(self, "_prefix", f"_{class_name.lstrip('_')}__")

    def __getattr__(self, name):
        return getattr(self._obj, self._prefix + name)

    def __setattr__(self, name, value):
        setattr(self._obj, self._prefix + name, value)


def assert_refused(p: Private, method: str, message: str, consumed: int) -> None:
    """Calling the reader method `method` raises VeskException(message) and leaves the cursor
    at `consumed`."""
    with pytest.raises(VeskException) as e:
        getattr(p, method)()
    assert e.value.args == (message,)
    assert p.local_position == consumed


def open_reader(path):
    """A QepFileReader on `path`, made the one way the package makes readers."""
    from vesk_data_access._internal._reader import QepFileReader

    return Private(QepFileReader).create_instance(str(path))
