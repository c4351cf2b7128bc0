"""Tagged description records: measurement, function (qualitative and quantitative), spectrum
and acquisition condition records, the conversion option block and index entries.

Each builder takes the record's fields by name (None leaves a field out) and `extra`, raw
property bytes appended after the named ones (unknown ids, repeated ids, stray values). A
property is `prop(id, value_bytes)`.
"""

from __future__ import annotations

from typing import Callable, Iterable, Sequence

from . import values as v

# Marker symbols of the records (values of VeskSymbols).
START_OF_VESK = 1
LIMIT_OF_VESK = 2
BEGIN_OF_VESK_DESCRIPTION = 3
END_OF_VESK_DESCRIPTION = 4
BEGIN_OF_CONVERSION_OPTION = 6
END_OF_CONVERSION_OPTION = 7
GLOBAL_JUMP_TABLE = 10
BEGIN_OF_MEASUREMENT_INDEX_BLOCK = 20
END_OF_MEASUREMENT_INDEX_BLOCK = 21
BEGIN_OF_MEASUREMENT_DESCRIPTION = 22
END_OF_MEASUREMENT_DESCRIPTION = 23
BEGIN_OF_FUNCTION_DESCRIPTION = 28
END_OF_FUNCTION_DESCRIPTION = 29
BEGIN_OF_SPECTRUM_DESCRIPTION = 30
END_OF_SPECTRUM_DESCRIPTION = 31
BEGIN_OF_ACQUISITION_CONDITION = 34
END_OF_ACQUISITION_CONDITION = 35
BEGIN_OF_ADDITIONAL_CONDITION = 36
END_OF_ADDITIONAL_CONDITION = 37

RECORD_SEPARATOR = "\u241e"
UNIT_SEPARATOR = "\u241f"


def prop(prop_id: int, value: bytes = b"") -> bytes:
    """One property: the tiny-uint id, then its value bytes."""
    return v.tiny(prop_id) + value


def supplemental(pairs: Iterable[tuple[str, str]]) -> str:
    """A supplemental properties string from (key, value) pairs."""
    return RECORD_SEPARATOR.join(f"{k}{UNIT_SEPARATOR}{val}" for k, val in pairs)


def value_range(bounds: Sequence[float]) -> bytes:
    first, second = bounds
    return v.double(first) + v.double(second)


def _string(text) -> bytes:
    return v.string(text)


def _properties(spec: dict[str, tuple[int, Callable]], fields: dict, extra: bytes) -> bytes:
    out = bytearray()
    for name, value in fields.items():
        if name not in spec:
            raise TypeError(f"unknown field {name!r}")
        if value is None:
            continue
        prop_id, encode = spec[name]
        out += prop(prop_id, encode(value))
    return bytes(out) + extra


def _marked(begin: int, end: int, body: bytes) -> bytes:
    return v.symbol(begin) + body + v.symbol(end)


# ---------------------------------------------------------------- measurement description

MEASUREMENT_FIELDS = {
    "sample_name": (1, _string),
    "sample_id": (2, _string),
    "acquisition_method_file_name": (3, _string),
    "dilution_factor": (4, v.double),
    "injection_volume": (5, v.double),
    "original_file_path": (6, _string),
    "instrument_product_name": (7, _string),
    "measurement_user_name": (8, _string),
    "plate_code": (9, _string),
    "well_code": (10, _string),
    "measurement_date_time": (11, v.datetime_value),  # raw ticks
    "instrument_manufacturer": (12, v.tiny),
    "source_file_definition": (13, _string),
    "supplemental_properties": (55, _string),
}


def measurement_description(hash: str = "hash", extra: bytes = b"", **fields) -> bytes:
    body = v.string(hash) + _properties(MEASUREMENT_FIELDS, fields, extra)
    return _marked(BEGIN_OF_MEASUREMENT_DESCRIPTION, END_OF_MEASUREMENT_DESCRIPTION, body)


def measurement_index_entry(position: int = 0, description: bytes | None = None) -> bytes:
    return v.int64(position) + (measurement_description() if description is None else description)


# ---------------------------------------------------------------- acquisition conditions

VENDOR_FIELDS = {
    "type": (1, v.tiny),
    "original_id": (2, v.int32),
    "cone_voltage": (3, v.double),
    "scan_info_string": (4, _string),
}

TRIPLE_Q_FIELDS = {
    "type": (1, v.tiny),
    "target_mz": (2, v.double),
    "q1_range": (3, value_range),
    "q3_range": (4, value_range),
}

CORE_CONDITION_FIELDS = {
    "ms_level": (1, v.uint16),
    "collision_energy": (2, v.double),
    "polarity": (3, v.tiny),
    "mass_range": (4, value_range),
    "original_measured_spectrum_type": (5, v.tiny),
    "vendor": (6, bytes),  # a whole vendor_condition(...) record
    "triple_q": (7, bytes),  # a whole triple_q_condition(...) record
}

CONDITION_FIELDS = {
    "core_index": (1, v.int32),
    "precursor_value": (2, v.double),
    "precursor_range": (3, value_range),
    "product_indices": (4, v.int32_array),
}


def vendor_condition(extra: bytes = b"", **fields) -> bytes:
    return _marked(BEGIN_OF_ADDITIONAL_CONDITION, END_OF_ADDITIONAL_CONDITION,
                   _properties(VENDOR_FIELDS, fields, extra))


def triple_q_condition(extra: bytes = b"", **fields) -> bytes:
    return _marked(BEGIN_OF_ADDITIONAL_CONDITION, END_OF_ADDITIONAL_CONDITION,
                   _properties(TRIPLE_Q_FIELDS, fields, extra))


def core_condition(extra: bytes = b"", **fields) -> bytes:
    return _marked(BEGIN_OF_ACQUISITION_CONDITION, END_OF_ACQUISITION_CONDITION,
                   _properties(CORE_CONDITION_FIELDS, fields, extra))


def condition(extra: bytes = b"", **fields) -> bytes:
    return _marked(BEGIN_OF_ACQUISITION_CONDITION, END_OF_ACQUISITION_CONDITION,
                   _properties(CONDITION_FIELDS, fields, extra))


def condition_list(records: Sequence[bytes], count: int | None = None) -> bytes:
    """A stored count (default: the number of records) and the records."""
    return v.int32(len(records) if count is None else count) + b"".join(records)


# ---------------------------------------------------------------- function descriptions

QUAL_FIELDS = {
    "wavelength_arr": (1, v.single_array),
    "detector_type": (2, v.tiny),
    "core_conditions": (3, condition_list),  # list of core_condition(...) records
    "conditions": (4, condition_list),  # list of condition(...) records
    "supplemental_properties": (55, _string),
}

QUAN_FIELDS = {
    "collision_energy": (1, v.double),
    "compound_name": (2, _string),
    "q1": (3, v.double),
    "q3": (4, v.double),
    "estimated_retention_time": (5, v.double),
    "extract_value": (6, v.double),
    "extract_tolerance": (7, v.double),
    "quan_analysis_type": (8, v.tiny),
    "compound_type": (9, v.tiny),
    "detector_type": (10, v.tiny),
    "polarity_type": (11, v.tiny),
    "concentration": (12, v.double),
    "is_quan_transition": (13, v.boolean),
    "supplemental_properties": (55, _string),
}


def has_dropped_quan_bool(version: Sequence[int]) -> bool:
    """Quantitative descriptions of formats 3.0 to 3.5 start with a bool that is dropped."""
    return version[0] == 3 and version[1] <= 5


def qual_properties(extra: bytes = b"", **fields) -> bytes:
    return _properties(QUAL_FIELDS, fields, extra)


def quan_properties(version: Sequence[int] = (3, 6), extra: bytes = b"", **fields) -> bytes:
    lead = v.boolean(False) if has_dropped_quan_bool(version) else b""
    return lead + _properties(QUAN_FIELDS, fields, extra)


def function_description(is_qual: bool, body: bytes = b"") -> bytes:
    """Begin marker, the is-qual bool, `body` (qual_properties / quan_properties), end marker."""
    return _marked(BEGIN_OF_FUNCTION_DESCRIPTION, END_OF_FUNCTION_DESCRIPTION,
                   v.boolean(is_qual) + body)


def qual_function(extra: bytes = b"", **fields) -> bytes:
    return function_description(True, qual_properties(extra, **fields))


def quan_function(version: Sequence[int] = (3, 6), extra: bytes = b"", **fields) -> bytes:
    return function_description(False, quan_properties(version, extra, **fields))


# ---------------------------------------------------------------- spectrum description

SPECTRUM_FIELDS = {
    "cone_voltage": (1, v.double),
    "precursor_index": (2, v.int32),
    "ms_level": (3, v.uint16),
    "retention_time": (4, v.double),
    "collision_energy": (5, v.double),
    "precursor_value": (6, v.double),
    "product_indices": (7, v.int32_array),
    "polarity": (8, v.tiny),
    "spectrum_type": (9, v.tiny),
    "precursor_range": (10, value_range),
    "mass_range": (11, value_range),
    "is_profile_spectrum_measured": (12, v.boolean),
    "acquisition_condition_index": (13, v.int32),
    "supplemental_properties": (55, _string),
}


def spectrum_trailer(total_ion_base_peak: Sequence[float] | None, wide: bool = True) -> bytes:
    """The trailer flag and, when given, TIC, base-peak m/z and intensity (float64 from format
    3.3 on, float32 before)."""
    if total_ion_base_peak is None:
        return v.boolean(False)
    encode = v.double if wide else v.single
    return v.boolean(True) + b"".join(encode(x) for x in total_ion_base_peak)


def spectrum_description(total_ion_base_peak: Sequence[float] | None = None, wide: bool = True,
                         extra: bytes = b"", **fields) -> bytes:
    body = _properties(SPECTRUM_FIELDS, fields, extra) + spectrum_trailer(total_ion_base_peak, wide)
    return _marked(BEGIN_OF_SPECTRUM_DESCRIPTION, END_OF_SPECTRUM_DESCRIPTION, body)


# ---------------------------------------------------------------- conversion options

CONVERSION_OPTION_FIELDS = {
    "desired_analysis_type_id": (1, v.tiny),
    "keep_only_ms1": (2, lambda flag: b""),  # the id alone sets the flag
    "keep_profile_spectra": (3, lambda flag: b""),
    "desired_quan_analysis_type_id": (4, v.mini),
    "keep_last_ms_function_in_mse": (5, v.boolean),
    "mz_accuracy_power": (6, v.tiny),
    "rt_accuracy_power": (7, v.tiny),
    "ms_intensity_accuracy_power": (8, v.tiny),
    "dad_intensity_accuracy_power": (9, v.tiny),
    "analog_intensity_accuracy_power": (10, v.tiny),
    "use_specified_chromatogram_intensity_precision": (11, v.boolean),
}


def conversion_options(extra: bytes = b"", **fields) -> bytes:
    fields = {k: (val if val is not False or k not in ("keep_only_ms1", "keep_profile_spectra")
                  else None) for k, val in fields.items()}
    return _marked(BEGIN_OF_CONVERSION_OPTION, END_OF_CONVERSION_OPTION,
                   _properties(CONVERSION_OPTION_FIELDS, fields, extra))
