"""help() of the public modules: every public class, method, property and function has a
description, and no signature or help text shows a C++ name or an untyped argument."""

import enum
import importlib
import inspect
import re

import pytest

PUBLIC_MODULES = ["access", "qual", "quan", "common", "exception", "zstd"]

# What the C++ side could leak into a help text or a signature.
CPP_NAMES = re.compile(r"::|Handle|anonymous namespace")
# `name(params) -> result`, the first line pybind11 writes for each function.
SIGNATURE = re.compile(r"^(?P<name>\w*)\((?P<params>.*)\) -> (?P<result>.+)$")
# Members every class has or that the interpreter adds, which say nothing about our classes.
INTERPRETER_MEMBERS = {"__doc__", "__module__", "__dict__", "__weakref__"}


def split_params(text):
    """The parameters of a signature, split at the commas outside brackets."""
    params, depth, start = [], 0, 0
    for i, c in enumerate(text):
        depth += c in "[(" and 1 or c in "])" and -1 or 0
        if c == "," and depth == 0:
            params.append(text[start:i].strip())
            start = i + 1
    if text.strip():
        params.append(text[start:].strip())
    return params


def own_objects(module):
    """(qualified name, object) of every public class and function the module defines, and of
    the members of its classes: methods, properties (their getters and setters too), and the
    dunders the class defines itself."""
    for name, obj in vars(module).items():
        if name.startswith("_") or getattr(obj, "__module__", None) != module.__name__:
            continue
        if not callable(obj):
            continue
        yield f"{module.__name__}.{name}", obj
        if not isinstance(obj, type) or issubclass(obj, enum.Enum):
            continue
        for member, value in vars(obj).items():
            private = member.startswith("_") and not member.endswith("__")
            if private or member in INTERPRETER_MEMBERS:
                continue
            path = f"{module.__name__}.{name}.{member}"
            if isinstance(value, (staticmethod, classmethod)):
                value = value.__func__
            yield path, value
            if isinstance(value, property):
                for part in ("fget", "fset"):
                    if getattr(value, part) is not None:
                        yield f"{path}.{part}", getattr(value, part)


def all_objects():
    for module_name in PUBLIC_MODULES:
        module = importlib.import_module(f"vesk_data_access.{module_name}")
        yield f"vesk_data_access.{module_name}", module
        yield from own_objects(module)


OBJECTS = list(all_objects())


def description(obj):
    """The help text without pybind11's signature line."""
    doc = inspect.getdoc(obj) or ""
    first, _, rest = doc.partition("\n")
    return rest.strip() if SIGNATURE.match(first) else doc.strip()


def interpreter_texts():
    """The help texts that the interpreter gives the special methods of any class ("Return
    repr(self).", "Initialize self.  See help(type(self))..."): they say nothing about ours."""
    return {description(value) for cls in (object, type, float, list, BaseException)
            for name, value in vars(cls).items() if name.startswith("__") and callable(value)}


INTERPRETER_TEXTS = interpreter_texts() - {""}


def test_the_walk_reaches_every_kind_of_object():
    kinds = {type(obj).__name__ for _, obj in OBJECTS}
    assert {"module", "pybind11_type", "type", "EnumType", "property",
            "instancemethod", "builtin_function_or_method", "method_descriptor",
            "getset_descriptor"} <= kinds
    assert len(OBJECTS) > 300


@pytest.mark.parametrize("path, obj", OBJECTS, ids=[p for p, _ in OBJECTS])
def test_every_public_object_is_described(path, obj):
    assert description(obj), f"{path} has no description"
    assert description(obj) not in INTERPRETER_TEXTS, f"{path} has the interpreter's text"
    if isinstance(obj, type) and issubclass(obj, enum.Enum):
        assert obj.__doc__ != enum.Enum.__doc__


@pytest.mark.parametrize("path, obj", OBJECTS, ids=[p for p, _ in OBJECTS])
def test_no_cpp_name_and_no_untyped_argument(path, obj):
    doc = obj.__doc__ or ""
    assert not CPP_NAMES.search(doc), f"{path}: {doc[:200]}"
    signature = SIGNATURE.match(doc.partition("\n")[0])
    if signature is None:
        return
    assert signature["result"] != "object", path
    for param in split_params(signature["params"]):
        name, _, annotation = param.partition(": ")
        # `other: object` is the Python type of __eq__'s argument, as in every class.
        if name == "other":
            continue
        assert annotation, f"{path}: {param} has no type"
        assert annotation.split(" = ")[0] != "object", f"{path}: {param}"


def test_c_methods_name_their_parameters():
    """The value types' methods are C functions: their signatures come from the help text's
    first line, which inspect reads."""
    from vesk_data_access.common import SpectrumBasedChromatogramPoint, ValueRange

    assert str(inspect.signature(ValueRange)) == "(value1, value2)"
    assert str(inspect.signature(ValueRange.contains_value)) == "(self, /, value)"
    assert list(inspect.signature(SpectrumBasedChromatogramPoint).parameters) == [
        "spectrum_index", "retention_time", "intensity", "base_x"]


def test_the_construction_guard_shows_how_it_is_called():
    from vesk_data_access.qual import QualAnalysis

    assert str(inspect.signature(QualAnalysis.__new__)) == "(cls)"
    assert "__init__" not in vars(QualAnalysis)
    with pytest.raises(Exception, match="^Inaccessible due to protection level$"):
        QualAnalysis()
