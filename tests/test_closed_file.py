"""A closed file answers as closed, first: every call that reads a block of the file raises the
closed file's ValueError before it decodes anything, also when the bytes it would decode are
still in memory and are damaged. Calls that answer from what was already read keep answering."""

import pytest

from vesk_data_access.access import VeskFile
from vesk_data_access.common import ValueRange
from vesk_data_access.exception import VeskException
from vesk_data_access.qual import ChromatogramFilterOption
from vesk_data_access.zstd import ZstdError
from vesk_writer import blocks as b
from vesk_writer import layout as L
from vesk_writer import records as r
from vesk_writer import values as v

CLOSED = "seek of closed file"
CHROMATOGRAM = L.plain_chromatogram([0.5, 1.0], [10.0, 20.0])
# A block that is none: a marker of another block where its begin marker should be.
NO_BLOCK = v.symbol(L.END_OF_FUNCTION_INDEX_BLOCK) + bytes(30)


def padding(big: bool) -> list:
    """Functions that make the file bigger than one window, or nothing."""
    if not big:
        return []
    n = 40_000
    content = b.chromatogram_plain_content([i * 0.001 for i in range(n)], [1.0] * n)
    return [L.AnalogFunction(b.chromatogram_block(
        b.segment(b.CHROMATOGRAM_NO_COMPRESSION, content, compressed=False)))]


# Function index blocks whose reading fails, each with the error it fails with while open.
DAMAGED_FUNCTION_INDEX = {
    "begin marker": (NO_BLOCK, VeskException),
    "undecodable description": (L.function_index_block(
        [0], [r.quan_function(detector_type=1, compound_name=v.string(b"\xff\xfe", utf8=True))]),
        UnicodeDecodeError),
    "damaged frame": (v.symbol(L.BEGIN_OF_FUNCTION_INDEX_BLOCK) + v.uint16(0) + v.int64_array([])
                      + v.int32(4) + b"\0" * 4, ZstdError),
}


@pytest.mark.parametrize("big", [False, True], ids=["small file", "big file"])
@pytest.mark.parametrize("damage", DAMAGED_FUNCTION_INDEX, ids=DAMAGED_FUNCTION_INDEX.keys())
def test_a_damaged_measurement_answers_as_closed_after_close(open_vesk, damage, big):
    block, error = DAMAGED_FUNCTION_INDEX[damage]
    vesk = open_vesk([L.Measurement(padding(big)), L.Measurement(index_override=block)])
    with pytest.raises(error):
        vesk.get_measurement(1)
    vesk.close()
    with pytest.raises(ValueError) as info:
        vesk.get_measurement(1)
    assert type(info.value) is ValueError and str(info.value) == CLOSED


def damaged_file(big: bool):
    """A measurement whose every block behind its function index block is damaged: the
    spectrum index blocks of a qualitative and a DAD function, the spectra (and the profile) of
    another qualitative and DAD function, and the chromatograms."""
    spectrum = L.Spectrum(NO_BLOCK, profile=NO_BLOCK, retention_time=1.0, ms_level=1,
                          polarity=1)
    dad_spectrum = L.Spectrum(NO_BLOCK, retention_time=1.0)
    return [L.Measurement([*padding(big),
                           L.QualFunction(index_override=NO_BLOCK),
                           L.DadFunction(index_override=NO_BLOCK),
                           L.QualFunction([spectrum]),
                           L.DadFunction([dad_spectrum], wavelength_arr=[200.0]),
                           L.QuanFunction(NO_BLOCK, detector_type=1),
                           L.AnalogFunction(NO_BLOCK)])]


def reading_calls(vesk):
    """name -> a call that reads a damaged block, made of objects obtained while open."""
    m = vesk.get_measurement(0)
    analog = m.get_analog_analysis_count() - 1  # after the padding, when there is some
    q = m.get_qual_analysis(1)
    d = m.get_dad_analysis(1)
    s, ds = q.get_spectrum(0), d.get_spectrum(0)
    condition = q.unique_acquisition_conditions[0]
    option = ChromatogramFilterOption(condition, ValueRange(0.0, 1000.0))
    return {
        "get_qual_analysis": lambda: m.get_qual_analysis(0),
        "get_dad_analysis": lambda: m.get_dad_analysis(0),
        "get_quan_analysis": lambda: m.get_quan_analysis(0),
        "get_analog_analysis": lambda: m.get_analog_analysis(analog),
        "Spectrum.get_spectrum_points": s.get_spectrum_points,
        "Spectrum.get_profile_spectrum_points": s.get_profile_spectrum_points,
        "DADSpectrum.get_spectrum_points": ds.get_spectrum_points,
        "get_xic": lambda: q.get_xic(option),
        "get_multiple_xic": lambda: q.get_multiple_xic([option]),
        "get_chromatogram": lambda: d.get_chromatogram(ValueRange(190.0, 210.0)),
        "get_max_plot": lambda: d.get_max_plot(ValueRange(190.0, 210.0), 1.0),
    }


@pytest.mark.parametrize("big", [False, True], ids=["small file", "big file"])
def test_every_call_that_reads_answers_as_closed_after_close(write_file, big):
    vesk = VeskFile(str(write_file(L.build_file(damaged_file(big)))))
    calls = reading_calls(vesk)
    for name, call in calls.items():
        with pytest.raises(VeskException, match="^Vesk symbol error$"):
            call()
    q = vesk.get_measurement(0).get_qual_analysis(1)
    condition = q.unique_acquisition_conditions[0]
    answered = str((q.get_tic(condition), q.get_bpc(condition),
                    q.find_nearest_spectrum(condition, 1.0).retention_time))
    vesk.close()
    for name, call in calls.items():
        with pytest.raises(ValueError) as info:
            call()
        assert (name, type(info.value), str(info.value)) == (name, ValueError, CLOSED)
    # what was read when the analysis was made keeps answering
    assert str((q.get_tic(condition), q.get_bpc(condition),
                q.find_nearest_spectrum(condition, 1.0).retention_time)) == answered
