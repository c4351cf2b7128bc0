"""Access to the class-private members of the internal classes, as the package reaches them."""


class Private:
    """Private(obj).read_int32() calls obj._QepFileReader__read_int32() (for any class)."""

    def __init__(self, obj, class_name: str | None = None):
        object.__setattr__(self, "_obj", obj)
        name = (class_name or type(obj).__name__).lstrip("_")
        object.__setattr__(self, "_prefix", f"_{name}__")

    def __getattr__(self, name):
        return getattr(self._obj, self._prefix + name)
