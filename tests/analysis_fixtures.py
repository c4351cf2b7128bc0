"""Reaching the analyses of a generated file the way the package does: the reader, the jump
table, the measurement's function index block and the private factories of `qual`."""

from vesk_data_access import qual
from vesk_data_access._internal._enum import VeskSymbols
from vesk_data_access._internal._index import FunctionIndex, JumpTable
from vesk_writer import layout as L

from private import Private, open_reader


def function_indices(reader, measurement=0):
    """The FunctionIndex entries of one measurement, read as the measurement reads its block."""
    table = Private(JumpTable).create_instance(reader)
    entry = Private(table).measurement_index_list[measurement]
    r = Private(reader)
    r.set_buffer(Private(entry).position)
    r.confirm_vesk_symbol(VeskSymbols.BEGIN_OF_FUNCTION_INDEX_BLOCK)
    origin = r.get_absolute_position()
    count = r.read_uint16_or_32()
    offsets = r.read_int64_array()
    r.set_decompressed_buffer()
    functions = [Private(FunctionIndex).create_instance(reader, offsets[i] + origin)
                 for i in range(count)]
    r.reset_decompressed_buffer()
    r.confirm_vesk_symbol(VeskSymbols.END_OF_FUNCTION_INDEX_BLOCK)
    return functions


def open_functions(write_file, functions, **file_kwargs):
    """The FunctionIndex entries of a new file holding one measurement with `functions`."""
    path = write_file(L.build_file([L.Measurement(functions)], **file_kwargs))
    return function_indices(open_reader(path))


def qual_analysis(function_index, index=0):
    return Private(qual.QualAnalysis).create_instance(function_index, index)


def dad_analysis(function_index, index=0):
    return Private(qual.DADAnalysis).create_instance(function_index, index)


def open_qual(write_file, spectra=(), index=0, **fields):
    """The QualAnalysis of a new file whose one function holds `spectra` (layout.Spectrum)."""
    (function,) = open_functions(write_file, [L.QualFunction(spectra, **fields)])
    return qual_analysis(function, index)


def open_dad(write_file, spectra=(), wavelength_arr=None, index=0, **fields):
    (function,) = open_functions(write_file, [L.DadFunction(spectra, wavelength_arr, **fields)])
    return dad_analysis(function, index)


def spectrum(mz=(100.0,), intensities=None, **fields):
    """A layout.Spectrum of a plain float64 block (values kept exactly)."""
    intensities = [1.0] * len(mz) if intensities is None else intensities
    return L.Spectrum(L.double_spectrum(list(mz), list(intensities)), **fields)


def qual_description(analysis):
    """The QualDescription behind an analysis, as its function index holds it."""
    function = Private(Private(analysis).function_index).function_description
    return Private(function).qual_description


def rebuilt_index(spectra, positions=None, **block_kwargs):
    """The spectrum index block of a function holding `spectra` (no profile blocks) as the only
    function of a file's only measurement, rebuilt with `layout.spectrum_index_block` so that
    a test can change one part of it (`count`, `position_segments`, `end`, ...). `positions`
    maps the true offsets to the ones stored."""
    at = L.body_start()
    offsets = []
    for s in spectra:
        offsets.append(at)
        at += len(s.block)
    origin = at + 2
    relative = [p - origin for p in offsets]
    if positions is not None:
        relative = positions(relative)
    return L.spectrum_index_block(relative, [s.description_record(True) for s in spectra],
                                  **block_kwargs)
