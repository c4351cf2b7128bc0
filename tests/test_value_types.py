import copy
import ctypes
import math
import pickle
import sys

import pytest

from vesk_data_access import common
from vesk_data_access.common import (
    ChromatogramPoint,
    SpectrumBasedChromatogramPoint,
    SpectrumPoint,
    ValueRange,
)

NAN = float("nan")
INF = float("inf")


def same(a, b):
    """Equal as doubles, NaN matching NaN and the sign of zero counting."""
    return type(a) is type(b) and (
        (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))
    )


class WithFloat:
    def __float__(self):
        return 2.5


class WithIndex:
    def __index__(self):
        return 7


class WithInt:
    def __int__(self):
        return 11


# (class, constructor keywords, {property: value}, mangled prefix, {property: field name})
TYPES = [
    (ValueRange, ("value1", "value2"), "_ValueRange__", {"min": "min", "max": "max"}),
    (SpectrumPoint, ("x", "intensity"), "_SpectrumPoint__", {"x": "x", "intensity": "intensity"}),
    (ChromatogramPoint, ("retention_time", "intensity"), "_ChromatogramPoint__",
     {"retention_time": "retention_time", "intensity": "intensity"}),
    (SpectrumBasedChromatogramPoint, ("spectrum_index", "retention_time", "intensity", "base_x"),
     "_SpectrumBasedChromatogramPoint__",
     {"spectrum_index": "spectrum_index", "retention_time": "retention_time",
      "intensity": "intensity", "base_x_value": "base_x"}),
]  # fmt: skip
TYPE_IDS = [t[0].__name__ for t in TYPES]


def test_module_attributes_after_the_enumerations():
    names = [name for name in vars(common) if not name.startswith("__")]
    assert names[8:] == [
        "ValueRange", "SpectrumPoint", "SpectrumBasedChromatogramPoint", "ChromatogramPoint",
        "_C_API",
    ]  # fmt: skip


@pytest.mark.parametrize("cls, params, prefix, fields", TYPES, ids=TYPE_IDS)
def test_class_shape(cls, params, prefix, fields):
    assert cls.__module__ == "vesk_data_access.common"
    assert cls.__qualname__ == cls.__name__
    assert cls.__bases__ == (object,)
    obj = cls(*range(1, len(params) + 1))
    assert not hasattr(obj, "__dict__")
    assert str(obj) == repr(obj)
    # keywords give the same object as positions
    assert str(cls(**{p: i for i, p in enumerate(params, 1)})) == str(obj)
    for prop, field in fields.items():
        value = getattr(obj, prop)
        assert getattr(obj, prefix + field) == value
        assert type(value) is (int if prop == "spectrum_index" else float)


@pytest.mark.parametrize("cls, params, prefix, fields", TYPES, ids=TYPE_IDS)
def test_properties_and_fields_are_read_only(cls, params, prefix, fields):
    obj = cls(*range(1, len(params) + 1))
    before = str(obj)
    for name in [*fields, *(prefix + f for f in fields.values())]:
        with pytest.raises(AttributeError):
            setattr(obj, name, 0.0)
        with pytest.raises(AttributeError):
            delattr(obj, name)
    with pytest.raises(AttributeError):
        obj.other = 1  # no instance dictionary
    assert str(obj) == before


@pytest.mark.parametrize("cls, params, prefix, fields", TYPES, ids=TYPE_IDS)
def test_argument_errors(cls, params, prefix, fields):
    args = list(range(1, len(params) + 1))
    for call in [
        lambda: cls(*args[:-1]),
        lambda: cls(*args, 0),
        lambda: cls(*args[:-1], bogus=1),
        lambda: cls(*args, **{params[0]: 1}),
        lambda: cls(),
    ]:
        with pytest.raises(TypeError):
            call()


@pytest.mark.parametrize(
    "arg, expected",
    [(1, 1.0), (True, 1.0), (False, 0.0), (-0.0, -0.0), (2**53 + 1, 9007199254740992.0),
     (WithFloat(), 2.5), (WithIndex(), 7.0), (NAN, NAN), (-INF, -INF)],
)  # fmt: skip
def test_double_conversion(arg, expected):
    for make, read in [
        (lambda v: SpectrumPoint(v, v), lambda p: (p.x, p.intensity)),
        (lambda v: ChromatogramPoint(v, v), lambda p: (p.retention_time, p.intensity)),
        (lambda v: SpectrumBasedChromatogramPoint(0, v, v, v),
         lambda p: (p.retention_time, p.intensity, p.base_x_value)),
        (lambda v: ValueRange(v, v), lambda r: (r.min, r.max)),
    ]:  # fmt: skip
        assert all(same(value, expected) for value in read(make(arg)))
    assert ValueRange(0, 10).contains_value(arg) == (0.0 <= expected <= 10.0)


@pytest.mark.parametrize(
    "arg, error", [("1", TypeError), (None, TypeError), (b"1", TypeError), (10**400, OverflowError)]
)
def test_double_conversion_errors(arg, error):
    for call in [
        lambda: ValueRange(arg, 1),
        lambda: ValueRange(1, arg),
        lambda: ValueRange(1, 2).contains_value(arg),
        lambda: SpectrumPoint(arg, 1),
        lambda: SpectrumPoint(1, arg),
        lambda: ChromatogramPoint(1, arg),
        lambda: SpectrumBasedChromatogramPoint(0, 1, 1, arg),
    ]:
        with pytest.raises(error):
            call()


@pytest.mark.parametrize(
    "arg, expected",
    [(2147483647, 2147483647), (-2147483648, -2147483648), (3.9, 3), (-1.5, -1), (True, 1),
     (WithInt(), 11), (WithIndex(), 7), (2147483647.9, 2147483647)],
)  # fmt: skip
def test_spectrum_index_conversion(arg, expected):
    value = SpectrumBasedChromatogramPoint(arg, 0, 0, 0).spectrum_index
    assert type(value) is int and value == expected


@pytest.mark.parametrize(
    "arg, error",
    [(2147483648, OverflowError), (-2147483649, OverflowError), (2**70, OverflowError),
     (2147483648.0, OverflowError), (INF, OverflowError), (NAN, ValueError),
     ("1", TypeError), (None, TypeError)],
)  # fmt: skip
def test_spectrum_index_conversion_errors(arg, error):
    with pytest.raises(error):
        SpectrumBasedChromatogramPoint(arg, 0, 0, 0)


def test_conversion_failure_stores_nothing():
    # Every argument is converted before any field is written: a failing re-initialisation
    # leaves the object as it was.
    r = ValueRange(1, 2)
    with pytest.raises(TypeError):
        r.__init__(5, "x")
    assert (r.min, r.max) == (1.0, 2.0)
    p = SpectrumBasedChromatogramPoint(1, 2, 3, 4)
    with pytest.raises(TypeError):
        p.__init__(9, 9, 9, None)
    assert str(p) == "[1] 2.0, 3.0, [Base X] 4.0"


@pytest.mark.parametrize(
    "value1, value2, low, high",
    [(2, 1, 1.0, 2.0), (1, 2, 1.0, 2.0), (3, 3, 3.0, 3.0),
     (-0.0, 0.0, 0.0, -0.0), (0.0, -0.0, -0.0, 0.0),
     (NAN, 1.0, 1.0, NAN), (1.0, NAN, NAN, 1.0), (-INF, INF, -INF, INF)],
)  # fmt: skip
def test_range_normalisation(value1, value2, low, high):
    r = ValueRange(value1, value2)
    assert same(r.min, low) and same(r.max, high)


@pytest.mark.parametrize(
    "obj, text",
    [
        (ValueRange(1.5, 2), "1.50000 to 2.00000"),
        (ValueRange(2, 1), "1.00000 to 2.00000"),
        (ValueRange(-0.0, 0.0), "0.00000 to -0.00000"),
        (ValueRange(-0.000001, 0.0000049), "-0.00000 to 0.00000"),
        # rounded from the binary value: 3.5e-05 lies just below the half, 4.5e-05 above
        (ValueRange(3.5e-05, 4.5e-05), "0.00003 to 0.00005"),
        (ValueRange(1e20, 123.456789), "123.45679 to 100000000000000000000.00000"),
        (ValueRange(NAN, -INF), "-inf to nan"),
        (ValueRange(INF, 1), "1.00000 to inf"),
        (SpectrumPoint(445.12, 1000), "445.12, 1000.0"),
        (SpectrumPoint(1e-05, 1e16), "1e-05, 1e+16"),
        (SpectrumPoint(0.0001, 1e15), "0.0001, 1000000000000000.0"),
        (SpectrumPoint(-0.0, NAN), "-0.0, nan"),
        (SpectrumPoint(INF, -INF), "inf, -inf"),
        (SpectrumPoint(0.1 + 0.2, 5e-324), "0.30000000000000004, 5e-324"),
        (ChromatogramPoint(1, 2), "1.0, 2.0"),
        (SpectrumBasedChromatogramPoint(12, 3.5, 1000, 445.12), "[12] 3.5, 1000.0, [Base X] 445.12"),
        (SpectrumBasedChromatogramPoint(-2147483648, -1, 0, 1e100),
         "[-2147483648] -1.0, 0.0, [Base X] 1e+100"),
    ],
)  # fmt: skip
def test_text_forms(obj, text):
    assert str(obj) == repr(obj) == text


def test_text_reads_the_properties_of_a_subclass():
    class Shifted(SpectrumPoint):
        @property
        def x(self):
            return "shifted"

    class Wide(ValueRange):
        @property
        def max(self):
            return 1e6

    assert str(Shifted(1, 2)) == "shifted, 2.0"
    assert str(Wide(1, 2)) == repr(Wide(1, 2)) == "1.00000 to 1000000.00000"


@pytest.mark.parametrize(
    "r, value, inside",
    [(ValueRange(1, 2), 1, True), (ValueRange(1, 2), 2.0, True), (ValueRange(1, 2), 1.5, True),
     (ValueRange(1, 2), 0.9999999999999999, False), (ValueRange(1, 2), 2.0000000000000004, False),
     (ValueRange(3, 3), 3, True), (ValueRange(0, 2), True, True), (ValueRange(2, 3), True, False),
     (ValueRange(-0.0, 0.0), 0.0, True), (ValueRange(1, 2), NAN, False),
     (ValueRange(NAN, 1.0), 1.0, False), (ValueRange(1.0, NAN), 1.0, False),
     (ValueRange(-INF, INF), INF, True)],
)  # fmt: skip
def test_contains_value(r, value, inside):
    assert r.contains_value(value) is inside
    assert r.contains_value(value=value) is inside


def test_contains_value_arguments():
    r = ValueRange(1, 2)
    for call in [lambda: r.contains_value(), lambda: r.contains_value(1, 2),
                 lambda: r.contains_value(v=1), lambda: r.contains_value(1, value=1)]:  # fmt: skip
        with pytest.raises(TypeError):
            call()


def python_fold(low, high):
    return 31 * (31 * 1 + hash(low)) + hash(high)


@pytest.mark.parametrize(
    "value1, value2",
    [(2, 1), (0.5, 1.5), (-0.0, 0.0), (0, 0), (-32, 30), (1e300, -1e300), (-INF, INF),
     (2**61 - 2, 2**61 - 1), (-(2**62), 2**62), (0.1, 7.25)],
)  # fmt: skip
def test_hash(value1, value2):
    r = ValueRange(value1, value2)
    expected = python_fold(r.min, r.max)
    assert r.__hash__() == expected  # the unreduced integer
    # hash() keeps an integer that fits a hash value and hashes a larger one
    reduced = expected if -(2**63) <= expected < 2**63 else hash(expected)
    assert hash(r) == (-2 if reduced == -1 else reduced)


def test_hash_edge_values():
    assert hash(ValueRange(2, 1)) == hash(ValueRange(1.0, 2.0)) == 994
    assert ValueRange(-32, 30).__hash__() == -1 and hash(ValueRange(-32, 30)) == -2
    big = ValueRange(0.5, 1.5).__hash__()
    assert big > sys.maxsize and hash(ValueRange(0.5, 1.5)) == hash(big)
    assert hash(ValueRange(-0.0, 0.0)) == hash(ValueRange(0.0, 0.0))
    nan_range = ValueRange(NAN, 1)
    assert hash(nan_range) == hash(nan_range)  # stable for one object
    assert len({ValueRange(1, 2), ValueRange(2, 1), ValueRange(1.0, 2.0)}) == 1


def test_equality():
    r = ValueRange(1, 2)

    class Sub(ValueRange):
        pass

    assert r == ValueRange(2.0, 1.0) and not r != ValueRange(2, 1)
    assert r == Sub(1, 2) and Sub(1, 2) == r
    assert r != ValueRange(1, 3) and r != ValueRange(0, 2)
    assert ValueRange(-0.0, 0.0) == ValueRange(0.0, 0.0)
    for other in [(1, 2), "x", None, 1.0, SpectrumPoint(1, 2)]:
        assert (r == other) is False and (r != other) is True
        assert (other == r) is False
        assert r.__eq__(other) is False  # never NotImplemented
    for nan_range in [ValueRange(NAN, 1.0), ValueRange(1.0, NAN)]:
        assert nan_range != nan_range and not nan_range == nan_range
    with pytest.raises(TypeError):
        r < ValueRange(3, 4)  # noqa: B015


@pytest.mark.parametrize(
    "obj",
    [ValueRange(-0.0, 0.0), ValueRange(0.0, -0.0), ValueRange(NAN, 1.0), ValueRange(1.0, NAN),
     ValueRange(2, 1), SpectrumPoint(445.12, -0.0), ChromatogramPoint(1e-05, INF),
     SpectrumBasedChromatogramPoint(-7, 3.5, NAN, 445.12)],
)  # fmt: skip
def test_copy_and_pickle_keep_every_field(obj):
    # Without an instance dictionary the default protocol would rebuild an empty object.
    for twin in [copy.copy(obj), copy.deepcopy(obj), pickle.loads(pickle.dumps(obj))]:
        assert type(twin) is type(obj) and twin is not obj
        assert str(twin) == str(obj)
        if isinstance(obj, ValueRange):
            assert same(twin.min, obj.min) and same(twin.max, obj.max)


@pytest.mark.parametrize("cls, params, prefix, fields", TYPES[1:], ids=TYPE_IDS[1:])
def test_points_compare_by_identity(cls, params, prefix, fields):
    a, b = cls(*[1] * len(params)), cls(*[1] * len(params))
    assert a != b and a == a and len({a, b}) == 2
    assert hash(a) == object.__hash__(a)


# ---- the capsule ------------------------------------------------------------------------

CAPSULE_NAME = b"vesk_data_access.common._C_API"


class CPoint(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("intensity", ctypes.c_double)]


class CSpectrumBasedPoint(ctypes.Structure):
    _fields_ = [("spectrum_index", ctypes.c_int32), ("retention_time", ctypes.c_double),
                ("intensity", ctypes.c_double), ("base_x", ctypes.c_double)]  # fmt: skip


obj = ctypes.py_object
d = ctypes.c_double
ssize = ctypes.c_ssize_t


class CommonApi(ctypes.Structure):
    _fields_ = [
        ("version", ctypes.c_int),
        ("value_range_type", ctypes.c_void_p),
        ("spectrum_point_type", ctypes.c_void_p),
        ("chromatogram_point_type", ctypes.c_void_p),
        ("spectrum_based_chromatogram_point_type", ctypes.c_void_p),
        ("new_value_range", ctypes.PYFUNCTYPE(obj, d, d)),
        ("new_spectrum_point", ctypes.PYFUNCTYPE(obj, d, d)),
        ("new_chromatogram_point", ctypes.PYFUNCTYPE(obj, d, d)),
        ("new_spectrum_based_chromatogram_point", ctypes.PYFUNCTYPE(obj, ctypes.c_int32, d, d, d)),
        ("spectrum_point_list", ctypes.PYFUNCTYPE(obj, ctypes.POINTER(CPoint), ssize)),
        ("chromatogram_point_list", ctypes.PYFUNCTYPE(obj, ctypes.POINTER(CPoint), ssize)),
        ("spectrum_based_chromatogram_point_list",
         ctypes.PYFUNCTYPE(obj, ctypes.POINTER(CSpectrumBasedPoint), ssize)),
    ]  # fmt: skip


@pytest.fixture(scope="module")
def api():
    capsule = common._C_API
    assert type(capsule).__name__ == "PyCapsule"
    pyapi = ctypes.pythonapi
    pyapi.PyCapsule_IsValid.restype = ctypes.c_int
    pyapi.PyCapsule_IsValid.argtypes = [obj, ctypes.c_char_p]
    pyapi.PyCapsule_GetPointer.restype = ctypes.c_void_p
    pyapi.PyCapsule_GetPointer.argtypes = [obj, ctypes.c_char_p]
    assert pyapi.PyCapsule_IsValid(capsule, CAPSULE_NAME) == 1
    table = ctypes.cast(pyapi.PyCapsule_GetPointer(capsule, CAPSULE_NAME),
                        ctypes.POINTER(CommonApi)).contents  # fmt: skip
    assert table.version == 1
    return table


def test_capsule_types(api):
    for field, cls in [("value_range_type", ValueRange), ("spectrum_point_type", SpectrumPoint),
                       ("chromatogram_point_type", ChromatogramPoint),
                       ("spectrum_based_chromatogram_point_type", SpectrumBasedChromatogramPoint)]:  # fmt: skip
        assert getattr(api, field) == id(cls)


def test_capsule_single_objects(api):
    r = api.new_value_range(2.0, -0.0)
    assert type(r) is ValueRange and str(r) == "-0.00000 to 2.00000" and hash(r) == hash(ValueRange(2, -0.0))
    assert str(api.new_value_range(NAN, 1.0)) == "1.00000 to nan"
    p = api.new_spectrum_point(445.12, 1000.0)
    assert type(p) is SpectrumPoint and (p.x, p.intensity) == (445.12, 1000.0)
    c = api.new_chromatogram_point(1.0, 2.0)
    assert type(c) is ChromatogramPoint and str(c) == "1.0, 2.0"
    s = api.new_spectrum_based_chromatogram_point(-5, 3.5, 1000.0, 445.12)
    assert type(s) is SpectrumBasedChromatogramPoint
    assert str(s) == "[-5] 3.5, 1000.0, [Base X] 445.12" and s.spectrum_index == -5


def test_capsule_lists(api):
    points = (CPoint * 3)((1.0, 2.0), (1e-05, NAN), (-0.0, 1e16))
    spectrum = api.spectrum_point_list(points, 3)
    assert type(spectrum) is list and [type(p) for p in spectrum] == [SpectrumPoint] * 3
    assert [str(p) for p in spectrum] == ["1.0, 2.0", "1e-05, nan", "-0.0, 1e+16"]
    chromatogram = api.chromatogram_point_list(points, 2)
    assert [type(p) for p in chromatogram] == [ChromatogramPoint] * 2
    assert chromatogram[0].retention_time == 1.0 and chromatogram[1].retention_time == 1e-05
    based = (CSpectrumBasedPoint * 2)((0, 1.5, 2.0, 3.0), (2147483647, -1.0, 0.0, 445.12))
    listed = api.spectrum_based_chromatogram_point_list(based, 2)
    assert [str(p) for p in listed] == ["[0] 1.5, 2.0, [Base X] 3.0",
                                        "[2147483647] -1.0, 0.0, [Base X] 445.12"]  # fmt: skip
    assert api.spectrum_point_list(None, 0) == []
    with pytest.raises(SystemError):
        api.spectrum_point_list(points, -1)
