"""DADAnalysis: its spectrum index block, spectra, nearest spectrum and text."""

import pytest

from analysis_fixtures import open_dad, open_functions, dad_analysis
from vesk_data_access.exception import VeskException
from vesk_writer import layout as L
from vesk_writer import records as r
from private import Private

WAVELENGTHS = [200.0, 210.0]


def dad(**fields):
    return L.Spectrum(L.dad_spectrum([1.0, 2.0]), **fields)


def test_empty_analysis(write_file):
    a = open_dad(write_file, [], WAVELENGTHS, index=3)
    assert a.get_spectra_count() == 0
    assert str(a) == repr(a) == "[3] 0 spectra"
    with pytest.raises(Exception, match="^Index out of range$"):
        a.get_spectrum(0)
    with pytest.raises(Exception, match=r"^No spectrum has retention time information\.$"):
        a.find_nearest_spectrum(1.0)


@pytest.mark.parametrize("index", [-1, 3])
def test_get_spectrum_out_of_range(write_file, index):
    a = open_dad(write_file, [dad()] * 3, WAVELENGTHS)
    with pytest.raises(Exception) as e:
        a.get_spectrum(index)
    assert type(e.value) is Exception and str(e.value) == "Index out of range"


def test_spectra_and_their_entries(write_file):
    props = r.supplemental([("Lamp", "D2")])
    a = open_dad(write_file, [dad(retention_time=0.5), dad()], WAVELENGTHS,
                 supplemental_properties=props)
    assert str(a) == "[0] 2 spectra"
    first, again = a.get_spectrum(0), a.get_spectrum(0)
    assert first is not again and Private(first).spectrum_index is Private(again).spectrum_index
    assert Private(a).spectrum_index_list[0] is Private(first).spectrum_index
    assert (first.index, first.retention_time, a.get_spectrum(1).retention_time) == (0, 0.5, None)
    assert a.supplemental_properties == {"Lamp": "D2"}
    assert a.supplemental_properties is a.supplemental_properties
    # A DAD analysis links no conditions.
    description = Private(Private(first).spectrum_index).spectrum_description
    assert Private(description).acquisition_condition is None


def test_profile_positions_are_kept(write_file):
    a = open_dad(write_file, [L.Spectrum(L.dad_spectrum([1.0]), L.dad_spectrum([2.0]))],
                 WAVELENGTHS)
    entry = Private(a).spectrum_index_list[0]
    assert Private(entry).profile_position not in (0, Private(entry).position)


def test_find_nearest_spectrum(write_file):
    a = open_dad(write_file, [dad(), dad(retention_time=1.0), dad(retention_time=3.0),
                              dad(retention_time=3.5)], WAVELENGTHS)
    assert a.find_nearest_spectrum(2.0).index == 1  # a tie: the lower index
    assert a.find_nearest_spectrum(retention_time=3.4).index == 3
    assert a.find_nearest_spectrum(-100).retention_time == 1.0
    with pytest.raises(TypeError):
        a.find_nearest_spectrum(None)


def test_no_retention_times(write_file):
    a = open_dad(write_file, [dad(), dad()], WAVELENGTHS)
    with pytest.raises(Exception, match=r"^No spectrum has retention time information\.$"):
        a.find_nearest_spectrum(0.0)


def test_damaged_block(write_file):
    (function,) = open_functions(write_file, [L.DadFunction(
        wavelength_arr=WAVELENGTHS, index_override=L.spectrum_index_block(
            [0], [r.spectrum_description()], end=L.spectrum_index_block([], [])[:2]))])
    with pytest.raises(VeskException, match="^Vesk symbol error$"):
        dad_analysis(function)
