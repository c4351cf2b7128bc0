"""The record classes themselves: each field with a class default reads as that default on the
class, and a field without one does not exist there."""

import pytest

from vesk_data_access._internal import _description as d
from vesk_data_access._internal import _index as i
from vesk_data_access._internal._enum import DetectorTypes
from vesk_data_access.common import CompoundTypes, PolarityTypes, QuanAnalysisTypes, SpectrumTypes


def nones(*names):
    return {name: None for name in names}


SUPPLEMENTAL = ["__supplemental_properties"]

# class: ({field: class default, in the order of the class body}, [fields without a default])
CLASSES = {
    d.MeasurementDescription: (nones(
        "__hash", "__sample_name", "__sample_id", "__acquisition_method_file_name",
        "__dilution_factor", "__injection_volume", "__original_file_path",
        "__instrument_product_name", "__measurement_user_name", "__plate_code", "__well_code",
        "__measurement_date_time", "__instrument_manufacturer", "__source_file_definition"),
        SUPPLEMENTAL),
    d.FunctionDescription: ({}, ["__is_qual", "__qual_description", "__quan_description"]),
    d.QualDescription: ({
        "__wavelength_arr": None, "__detector_type": DetectorTypes.NA,
        "__unique_acquisition_core_condition_list": None,
        "__unique_acquisition_condition_list": None}, SUPPLEMENTAL),
    d.QuanDescription: ({
        **nones("__is_quan_transition", "__collision_energy", "__compound_name", "__q1", "__q3",
                "__estimated_retention_time", "__extract_value", "__extract_tolerance"),
        "__quan_analysis_type": QuanAnalysisTypes.NA, "__compound_type": CompoundTypes.UNKNOWN,
        "__detector_type": DetectorTypes.NA, "__polarity_type": PolarityTypes.NA,
        "__concentration": None}, SUPPLEMENTAL),
    d.InternalSpectrumDescription: ({
        "__index": 0, "__cone_voltage": 0,
        **nones("__precursor_index", "__ms_level", "__retention_time", "__collision_energy",
                "__precursor_value", "__product_indices"),
        "__polarity": PolarityTypes.NA, "__spectrum_type": SpectrumTypes.NA,
        **nones("__precursor_range", "__mass_range", "__is_profile_spectrum_measured"),
        "__acquisition_condition_index": 0, "__acquisition_condition": None,
        "__has_total_ion_base_peak": False, "__current_total_ion": 0, "__base_peak_mz": 0,
        "__base_peak_intensity": 0}, SUPPLEMENTAL),
    d.InternalAcquisitionCondition: ({
        "__internal_acquisition_core_condition_index": 0,
        **nones("__precursor_value", "__precursor_range", "__product_indices",
                "__internal_acquisition_core_condition")}, []),
    d.InternalAcquisitionCoreCondition: ({
        "__ms_level": None, "__polarity": PolarityTypes.NA, "__collision_energy": None,
        "__mass_range": None, "__original_measured_spectrum_type": SpectrumTypes.NA,
        "__vendor_specific_additional_condition": None, "__triple_q_scan_condition": None}, []),
    d.VendorSpecificAdditionalCondition: (
        nones("__type", "__original_id", "__cone_voltage", "__scan_info_string"), []),
    d.TripleQScanCondition: (nones("__type", "__target_mz", "__q1_range", "__q3_range"), []),
    i.JumpTable: ({
        "__current_major": 3, "__current_minor": 6, "__major_version": 0, "__minor_version": 0,
        "__revision_version": 0, "__major_lib_version": 0, "__minor_lib_version": 0,
        "__revision_lib_version": 0, "__is_kwo_file": False}, [
        "conversion_options", "__jump_table_position", "__measurement_index_position",
        "__user_def_bytes_position", "__num_measurements", "__measurement_index_list"]),
    i.VeskInternalConversionOptions: ({
        "__desired_analysis_type_id": None, "__keep_only_ms1": False,
        "__keep_profile_spectra": False, "__desired_quan_analysis_type_id": None,
        "__keep_last_ms_function_in_mse": False, "__mz_accuracy_power": 5,
        "__rt_accuracy_power": 5, "__ms_intensity_accuracy_power": 0,
        "__dad_intensity_accuracy_power": 0, "__analog_intensity_accuracy_power": 0,
        "__use_specified_chromatogram_intensity_precision": False}, []),
    i.MeasurementIndex: ({}, ["__reader", "__position", "__measurement_description"]),
    i.FunctionIndex: ({}, ["__reader", "__position", "__function_description"]),
    i.SpectrumIndex: ({}, ["__reader", "__position", "__spectrum_description",
                           "__profile_position"]),
}


def attribute(cls, name):
    """The name a field has outside its class: mangled when it is class-private."""
    return f"_{cls.__name__}{name}" if name.startswith("__") else name


@pytest.mark.parametrize("cls", CLASSES, ids=lambda cls: cls.__name__)
def test_class_defaults_on_the_class(cls):
    defaults, without = CLASSES[cls]
    for name, default in defaults.items():
        value = getattr(cls, attribute(cls, name))
        # The type too: the integer 0 is neither False nor 0.0, and callers tell them apart.
        assert type(value) is type(default) and (value is default or value == default), name
    names = [attribute(cls, name) for name in defaults]
    assert [name for name in vars(cls) if name in names] == names
    for name in without:
        attr = attribute(cls, name)
        assert not hasattr(cls, attr), name
        with pytest.raises(AttributeError,
                           match=f"^type object '{cls.__name__}' has no attribute '{attr}'$"):
            getattr(cls, attr)
