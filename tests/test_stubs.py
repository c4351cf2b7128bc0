"""The type stubs shipped with the package say what the modules do.

stubtest (run by the test command) compares the stubs with the modules, but it cannot read
the signatures of the pybind11 functions; here each of them is compared with its stub, every
stubbed result type is checked against real values, and an editor's completion is tried.
"""

import ast
import builtins
import datetime
import importlib
import importlib.util
import inspect
import pkgutil
import re
import subprocess
import sys
from pathlib import Path

import pytest

import vesk_data_access
from vesk_writer import layout as L
from vesk_writer import records as r
from vesk_writer import values as v

PACKAGE = Path(vesk_data_access.__file__).parent
STUBBED = ["access", "qual", "quan", "common", "exception", "zstd"]
TOP = Path(__file__).resolve().parent.parent
SAMPLE = TOP / "examples" / "sample.vesk"
SIGNATURE = re.compile(r"^(?P<name>\w*)\((?P<params>.*)\) -> (?P<result>.+)$")


# ---------------------------------------------------------------- reading the stubs


def dotted(node):
    if isinstance(node, ast.Name):
        return node.id
    if isinstance(node, ast.Attribute):
        return f"{dotted(node.value)}.{node.attr}"
    raise TypeError(ast.dump(node))


class TypeText:
    """Type expressions as canonical text, every name written with its module."""

    def __init__(self, names=None, self_type=None):
        self.names = names or {}
        self.self_type = self_type

    def name(self, text):
        head, _, rest = text.partition(".")
        full = self.names.get(head, head) + ("." + rest if rest else "")
        if full == "typing.Self":
            return self.self_type
        return full

    def __call__(self, node):
        if isinstance(node, ast.BinOp) and isinstance(node.op, ast.BitOr):
            return f"{self(node.left)} | {self(node.right)}"
        if isinstance(node, ast.Subscript):
            inner = node.slice.elts if isinstance(node.slice, ast.Tuple) else [node.slice]
            return f"{self(node.value)}[{', '.join(map(self, inner))}]"
        if isinstance(node, ast.Constant) and node.value is None:
            return "None"
        return self.name(dotted(node))

    def parse(self, text):
        return self(ast.parse(text, mode="eval").body)


class Stub:
    """One module's stub: its functions and classes, each member's parameters (name, type,
    default) and result type, as canonical text."""

    def __init__(self, module):
        self.module = module
        tree = ast.parse((PACKAGE / f"{module}.pyi").read_text())
        names = {}
        for node in tree.body:
            if isinstance(node, ast.ImportFrom):
                for alias in node.names:
                    names[alias.asname or alias.name] = f"{node.module}.{alias.name}"
            elif isinstance(node, ast.Import):
                for alias in node.names:
                    names[alias.asname or alias.name] = alias.name
            elif isinstance(node, ast.ClassDef):
                names[node.name] = f"vesk_data_access.{module}.{node.name}"
        self.names = names
        self.functions = {n.name: self.function(n, None) for n in tree.body
                          if isinstance(n, ast.FunctionDef)}
        self.classes = {}
        for node in tree.body:
            if isinstance(node, ast.ClassDef):
                self_type = names[node.name]
                members = {}
                for item in node.body:
                    if isinstance(item, ast.FunctionDef):
                        kind = self.kind(item)
                        members[(item.name, kind)] = self.function(item, self_type)
                self.classes[node.name] = members

    @staticmethod
    def kind(node):
        for d in node.decorator_list:
            if isinstance(d, ast.Name) and d.id == "property":
                return "fget"
            if isinstance(d, ast.Attribute) and d.attr == "setter":
                return "fset"
        return "call"

    def function(self, node, self_type):
        text = TypeText(self.names, self_type)
        args = node.args.posonlyargs + node.args.args
        defaults = [None] * (len(args) - len(node.args.defaults)) + node.args.defaults
        params = [(a.arg, text(a.annotation), None if d is None else ast.unparse(d))
                  for a, d in zip(args, defaults) if a.annotation is not None]
        return params, text(node.returns)


STUBS = {m: Stub(m) for m in STUBBED}


def runtime_signature(function):
    """(parameters, result) of a pybind11 function, from its help text's first line."""
    match = SIGNATURE.match((function.__doc__ or "").partition("\n")[0])
    if match is None or getattr(function, "__text_signature__", None):
        return None
    text = TypeText()
    params = []
    depth, start, body = 0, 0, match["params"]
    pieces = []
    for i, c in enumerate(body):
        depth += 1 if c in "[(" else -1 if c in "])" else 0
        if c == "," and depth == 0:
            pieces.append(body[start:i])
            start = i + 1
    pieces.append(body[start:])
    for piece in pieces[1:] if pieces and pieces[0].startswith("self") else pieces:
        name, _, rest = piece.strip().partition(": ")
        annotation, _, default = rest.partition(" = ")
        params.append((name, text.parse(annotation), default or None))
    return params, text.parse(match["result"])


def stubbed_members():
    """(path, stub signature, runtime function) of every stubbed member."""
    for module, stub in STUBS.items():
        runtime = importlib.import_module(f"vesk_data_access.{module}")
        for name, signature in stub.functions.items():
            yield f"{module}.{name}", signature, getattr(runtime, name)
        for cls_name, members in stub.classes.items():
            if cls_name.startswith("_"):  # the metaclass: the stubs' own name for it
                continue
            cls = getattr(runtime, cls_name)
            for (name, kind), signature in members.items():
                value = inspect.getattr_static(cls, name)
                if isinstance(value, staticmethod):
                    value = value.__func__
                if kind != "call":
                    if not isinstance(value, property):  # a C getter: stubtest checks it
                        continue
                    value = getattr(value, kind)
                yield f"{module}.{cls_name}.{name}.{kind}", signature, value


def test_pybind11_signatures_agree_with_the_stubs():
    compared = 0
    for path, (stub_params, stub_result), function in stubbed_members():
        runtime = runtime_signature(function)
        if runtime is None:  # a C function with a text signature: stubtest compares it
            continue
        params, result = runtime
        if path.endswith(".fset"):  # a setter's result is None in both; its value is typed
            stub_result = result
        assert (params, result) == (stub_params, stub_result), path
        compared += 1
    assert compared > 100


def type_names(node):
    """The dotted names that a type expression uses."""
    if isinstance(node, (ast.Name, ast.Attribute)):
        return {dotted(node)}
    if isinstance(node, ast.Subscript):
        inner = node.slice.elts if isinstance(node.slice, ast.Tuple) else [node.slice]
        return type_names(node.value).union(*map(type_names, inner))
    if isinstance(node, ast.BinOp):
        return type_names(node.left) | type_names(node.right)
    return set()  # None


def known_type(name):
    """Whether this Python knows the type name: a built-in, an attribute of a module it can
    import, or a name of _typeshed, the module that exists for type checkers alone."""
    module, _, attr = name.rpartition(".")
    if module == "_typeshed":
        mypy = pytest.importorskip("mypy")
        names = (Path(mypy.__file__).parent / "typeshed/stdlib/_typeshed/__init__.pyi").read_text()
        return re.search(rf"^{attr}\b", names, re.M) is not None
    if not module:
        return hasattr(builtins, name)
    try:
        return hasattr(importlib.import_module(module), attr)
    except ImportError:
        return False


def test_pybind11_signatures_name_types_this_python_knows():
    unknown = []
    for path, _, function in stubbed_members():
        runtime = runtime_signature(function)
        if runtime is not None:
            params, result = runtime
            for text in [annotation for _, annotation, _ in params] + [result]:
                unknown += [(path, name) for name in type_names(ast.parse(text, mode="eval").body)
                            if not known_type(name)]
    assert unknown == []


# ---------------------------------------------------------------- the stubs' types and real values


def matches(value, node):
    """Whether `value` is of the type the canonical type expression `node` names."""
    if isinstance(node, ast.BinOp):
        return matches(value, node.left) or matches(value, node.right)
    if isinstance(node, ast.Constant):
        return value is None
    if isinstance(node, ast.Subscript):
        origin = dotted(node.value)
        args = node.slice.elts if isinstance(node.slice, ast.Tuple) else [node.slice]
        if origin == "list":
            return isinstance(value, list) and all(matches(x, args[0]) for x in value)
        if origin == "dict":
            return isinstance(value, dict) and all(
                matches(k, args[0]) and matches(x, args[1]) for k, x in value.items())
        if origin == "os.PathLike":
            return hasattr(value, "__fspath__")
        raise AssertionError(f"no check for {origin}")
    name = dotted(node)
    module, _, attr = name.rpartition(".")
    cls = getattr(importlib.import_module(module), attr) if module else getattr(builtins, name)
    return isinstance(value, cls)


def rich_file():
    """A file with what the sample lacks: every field of a measurement, a spectrum and the
    stored and derived conditions with every kind of additional condition."""
    vendors = [r.vendor_condition(type=t, original_id=t, cone_voltage=10.5, scan_info_string="F")
               for t in range(5)]
    scans = [r.triple_q_condition(type=t, target_mz=98.0, q1_range=(100, 800), q3_range=(2, 702))
             for t in range(4)]
    cores = [r.core_condition(ms_level=2, vendor=vendors[k % 5], triple_q=scans[k % 4])
             for k in range(5)]
    conditions = [r.condition(core_index=k, precursor_value=500.25, precursor_range=(500, 501))
                  for k in range(5)]
    block = L.plain_spectrum([100.0, 200.0], [5.0, 7.0])
    stored = [L.Spectrum(block, L.plain_spectrum([100.0], [1.0]), (12.0, 200.0, 7.0),
                         retention_time=1.0 + k, precursor_index=0, product_indices=[1, 2],
                         spectrum_type=1, acquisition_condition_index=k,
                         supplemental_properties=r.supplemental([("a", "b")]))
              for k in range(5)]
    derived = [L.Spectrum(block, retention_time=1.0, cone_voltage=20.0, mass_range=(50, 900),
                          supplemental_properties=r.supplemental([(key, "1")]))
               for key in ("FragmentorVoltage", "In-SourceCID", "ConeVoltage")]
    return L.build_file([L.Measurement(
        [L.QualFunction(stored, core_conditions=cores, conditions=conditions),
         L.QualFunction(derived)],
        sample_name="S", sample_id="1", acquisition_method_file_name="m", dilution_factor=2.0,
        injection_volume=5.0, original_file_path="p", instrument_product_name="i",
        measurement_user_name="u", plate_code="P", well_code="A1",
        measurement_date_time=v.ticks_of(datetime.datetime(2022, 9, 28)) | (1 << 62),
        instrument_manufacturer=2, source_file_definition="d",
        supplemental_properties=r.supplemental([("x", "y")]))])


# The calls that take arguments, with the arguments to try on an object.
def calls_with_arguments(obj):
    from vesk_data_access.common import ValueRange
    from vesk_data_access.qual import ChromatogramFilterOption

    name = type(obj).__name__
    if name == "VeskFile":
        return {"get_measurement": [(i,) for i in range(obj.get_measurement_count())]}
    if name == "Measurement":
        return {f"get_{kind}_analysis": [(i,) for i in range(
            getattr(obj, f"get_{kind}_analysis_count")())]
            for kind in ("qual", "dad", "quan", "analog")}
    if name in ("QualAnalysis", "DADAnalysis"):
        calls = {"get_spectrum": [(i,) for i in range(min(3, obj.get_spectra_count()))]}
        if name == "DADAnalysis":
            return calls | {"get_chromatogram": [(ValueRange(250, 260),)],
                            "get_max_plot": [(ValueRange(250, 260), 2.0)],
                            "find_nearest_spectrum": [(1.0,)]}
        conditions = obj.unique_acquisition_conditions[:2]
        options = [ChromatogramFilterOption(c, ValueRange(100, 200)) for c in conditions]
        return calls | {"get_tic": [(c,) for c in conditions],
                        "get_bpc": [(c, ValueRange(0, 5)) for c in conditions],
                        "get_xic": [(o,) for o in options],
                        "get_multiple_xic": [(options,)],
                        "find_nearest_spectrum": [(c, 1.0) for c in conditions]}
    if name == "AcquisitionCondition" or name.endswith("Condition"):
        return {"__eq__": [(obj,), (None,)], "__hash__": [()]}
    return {}


def walk(obj, stubs, checked, seen):
    """Checks every stubbed member of `obj` that can be called on it against the stub, and goes
    on into what it returns."""
    if id(obj) in seen or type(obj).__module__.rpartition(".")[2] not in STUBS:
        return
    seen[id(obj)] = obj  # kept, so that no later object takes its id
    cls = type(obj)
    members = STUBS[cls.__module__.rpartition(".")[2]].classes[cls.__name__]
    extra = calls_with_arguments(obj)
    for (name, kind), (params, result) in members.items():
        if kind == "fset" or name in ("__new__", "__init__", "__exit__", "close"):
            continue
        if kind == "fget":
            attempts = [lambda: getattr(obj, name)]
        elif params:
            attempts = [lambda args=args: getattr(obj, name)(*args)
                        for args in extra.get(name, [])]
        else:
            attempts = [getattr(obj, name)]
        for attempt in attempts:
            try:
                value = attempt()
            except Exception as e:  # noqa: BLE001 - a documented refusal, such as no profile
                assert type(e) is Exception, f"{cls.__name__}.{name}: {e!r}"
                continue
            assert matches(value, ast.parse(result, mode="eval").body), (
                f"{cls.__name__}.{name} gave {value!r}, the stub says {result}")
            checked.add(f"{cls.__name__}.{name}")
            for item in value[:8] if isinstance(value, list) else [value]:
                walk(item, stubs, checked, seen)


def test_stubbed_types_are_what_the_library_returns(write_file):
    from vesk_data_access.access import VeskFile

    checked = set()
    for path in (SAMPLE, write_file(rich_file())):
        with VeskFile(path) as f:
            walk(f, STUBS, checked, {})
    stubbed = {f"{c}.{n}" for s in STUBS.values() for c, ms in s.classes.items() for n, _ in ms
               if n not in ("__new__", "__init__", "__exit__", "close")}
    never = stubbed - checked - {"ChromatogramFilterOption." + n for n in (
        "extract_mz_range", "acquisition_condition", "retention_time_range")}
    # Made by the caller, not reached from a file: the option and the value types' own fields.
    never -= {f"{c}.{n}" for c, ms in STUBS["common"].classes.items() for n, _ in ms}
    assert not never, f"never checked against a real value: {sorted(never)}"


# ---------------------------------------------------------------- editors and type checkers

USAGE = """\
from vesk_data_access.access import VeskFile
from vesk_data_access.common import ValueRange
from vesk_data_access.qual import ChromatogramFilterOption
with VeskFile("run.vesk") as f:
    m = f.get_measurement(0)
    q = m.get_qual_analysis(0)
    c = q.unique_acquisition_conditions[0]
    xic = q.get_xic(ChromatogramFilterOption(c, ValueRange(195.085, 195.09)))
"""


@pytest.mark.parametrize("expression, expected", [
    ("m.", {"get_qual_analysis", "sample_name", "measurement_date_time", "supplemental_properties"}),
    ("q.", {"get_tic", "get_multiple_xic", "unique_acquisition_conditions", "get_spectrum"}),
    ("m.get_qual_analysis(0).", {"get_tic", "find_nearest_spectrum"}),
    ("q.get_spectrum(0).", {"get_spectrum_points", "acquisition_condition", "retention_time"}),
    ("xic[0].", {"base_x_value", "spectrum_index"}),
    ("c.additional_conditions[0].", {"__eq__"}),
    ("m.get_dad_analysis(0).get_max_plot(ValueRange(250, 260), 1.0)[0].", {"base_x_value"}),
    ("m.get_quan_analysis(0).", {"chromatogram_points", "q1", "quan_analysis_type"}),
])
def test_an_editor_completes_through_the_api(expression, expected):
    assert expected <= {c.name for c in completions(expression)}


def completions(expression):
    """What an editor (jedi) offers after `expression` at the end of USAGE."""
    jedi = pytest.importorskip("jedi")
    project = jedi.Project(path=str(PACKAGE.parent), sys_path=[str(PACKAGE.parent)])
    return jedi.Script(USAGE + "    " + expression, project=project).complete()


def stub_docs():
    """scripts/stub_docs.py, which writes the help texts into the stubs, as a module."""
    spec = importlib.util.spec_from_file_location("stub_docs", TOP / "scripts" / "stub_docs.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_the_stubs_carry_the_help_texts():
    docs = stub_docs()
    for module in docs.MODULES:
        stub = docs.STUBS / f"{module}.pyi"
        assert docs.written(module) == stub.read_text(), (
            f"{stub} differs from the help texts: run scripts/stub_docs.py")


@pytest.mark.parametrize("expression, name, owner", [
    ("f.", "get_measurement", "access.VeskFile"),
    ("m.", "sample_name", "access.Measurement"),
    ("q.get_spectrum(0).", "get_spectrum_points", "qual.Spectrum"),
    ("xic[0].", "base_x_value", "common.SpectrumBasedChromatogramPoint"),
])
def test_an_editor_shows_the_descriptions(expression, name, owner):
    docs = stub_docs()
    cls = pkgutil.resolve_name(f"vesk_data_access.{owner}")
    description = docs.help_text(docs.runtime_member(cls, name))
    offered = next(c for c in completions(expression) if c.name == name)
    assert description and description in offered.docstring()


def test_a_type_checker_knows_the_results(tmp_path):
    pytest.importorskip("mypy")
    script = tmp_path / "use.py"
    script.write_text(USAGE + "    reveal_type(xic)\n    reveal_type(m.measurement_date_time)\n"
                      "    reveal_type(q.get_spectrum(0).get_spectrum_points())\n")
    out = subprocess.run([sys.executable, "-m", "mypy", "--no-incremental", "--strict",
                          str(script)], capture_output=True, text=True,
                         env={"PYTHONPATH": str(PACKAGE.parent), "PATH": "/usr/bin:/bin"},
                         cwd=tmp_path)
    assert out.returncode == 0, out.stdout
    revealed = re.findall(r'Revealed type is "(.*)"', out.stdout)
    assert revealed == [
        "builtins.list[vesk_data_access.common.SpectrumBasedChromatogramPoint]",
        "Union[datetime.datetime, None]",
        "builtins.list[vesk_data_access.common.SpectrumPoint]",
    ]
