"""Access to the class-private members of the internal classes, as the package reaches them."""

import pytest

from vesk_data_access.exception import VeskException


class Private:
    """Private(obj).read_int32() calls obj._QepFileReader__read_int32() (for any class)."""

    def __init__(self, obj, class_name: str | None = None):
        object.__setattr__(self, "_obj", obj)
        name = (class_name or type(obj).__name__).lstrip("_")
        object.__setattr__(self, "_prefix", f"_{name}__")

    def __getattr__(self, name):
        return getattr(self._obj, self._prefix + name)


def assert_refused(p: Private, method: str, message: str, consumed: int) -> None:
    """Calling the reader method `method` raises VeskException(message) and leaves the cursor
    at `consumed`."""
    with pytest.raises(VeskException) as e:
        getattr(p, method)()
    assert e.value.args == (message,)
    assert p.local_position == consumed
