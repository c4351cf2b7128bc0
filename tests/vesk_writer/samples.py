"""Small whole files made by the writer, one for each kind of function and spectrum encoding:
the seeds of the fuzz targets and the originals of the damaged-file stress test.

`seeds(record=None)` returns {name: bytes}; `record`, a dict, receives for each name the list of
placed blocks that `layout.build_file` reports.
"""

from __future__ import annotations

from . import blocks as b
from . import layout as L
from . import records as r

MZ = [100.0, 100.01, 150.5, 200.25]
INTENSITIES = [10.0, 250.0, 30.0, 4.0]


def spectra_of_every_encoding() -> list[bytes]:
    scaled = b.scaled(MZ, 4)
    ints = [int(x) for x in INTENSITIES]
    return [
        b.spectrum_block(b.segment(b.SPECTRUM_NO_COMPRESSION,
                                   b.spectrum_plain_content(MZ, INTENSITIES), compressed=False)),
        L.plain_spectrum(MZ, INTENSITIES),
        L.double_spectrum(MZ, INTENSITIES),
        b.spectrum_block(b.segment(b.SPECTRUM_MZ_AND_ZSTD_COMPRESSION,
                                   b.spectrum_index_content(1e-6, 0.01, 100.0, [0, 1, 2, 3],
                                                            INTENSITIES))),
        b.spectrum_block(b.segment(b.SPECTRUM_BY_SCIEX_FORMAT,
                                   b.spectrum_index_content(0.5, 1.0, 0.1, [10, 1, 2, 3],
                                                            INTENSITIES))),
        L.efficient_spectrum(MZ, ints),
        b.spectrum_block(b.segment(b.SPECTRUM_ZSTD_EFFICIENT_COMPRESSION,
                                   b.zstd_efficient_content(4, scaled, ints, 4, 0))),
        b.spectrum_block(b.segment(b.SPECTRUM_MZ_AND_ZSTD_EFFICIENT_COMPRESSION,
                                   b.mz_compressed_content(0, 1e-6, 0.01, 100.0, [0, 1, 2, 3],
                                                           ints))),
        b.spectrum_block(b.segment(b.SPECTRUM_BY_SCIEX_FORMAT_EFFICIENT_COMPRESSION,
                                   b.sciex_efficient_content(0, 0.5, 1.0, 0.1, [10, 1, 2, 3],
                                                             ints, 0, 20, 1))),
        b.spectrum_block(b.segment(b.SPECTRUM_BY_AGILENT_FORMAT_EFFICIENT_COMPRESSION,
                                   b.agilent_efficient_content(0, 0, 0, 1000, 1,
                                                               [0.1] * 10, [0, 1, 2, 3], ints))),
    ]


def qual_with_stored_conditions() -> L.QualFunction:
    vendor = r.vendor_condition(type=3, cone_voltage=12.0, scan_info_string="F1")
    scan = r.triple_q_condition(type=2, target_mz=98.0, q1_range=(100.0, 800.0))
    cores = [r.core_condition(ms_level=1, polarity=1, mass_range=(50.0, 1000.0)),
             r.core_condition(ms_level=2, polarity=1, collision_energy=25.0, vendor=vendor,
                              triple_q=scan)]
    conditions = [r.condition(core_index=0), r.condition(core_index=1, precursor_value=500.25)]
    spectra = [L.Spectrum(block, retention_time=0.1 * i, acquisition_condition_index=i % 2,
                          total_ion_base_peak=(294.0, 100.01, 250.0))
               for i, block in enumerate(spectra_of_every_encoding())]
    spectra[0].profile = L.plain_spectrum(MZ, INTENSITIES)
    return L.QualFunction(spectra, core_conditions=cores, conditions=conditions,
                          supplemental_properties=r.supplemental([("Scan", "1")]))


def qual_with_derived_conditions() -> L.QualFunction:
    return L.QualFunction([
        L.Spectrum(L.plain_spectrum(MZ, INTENSITIES), retention_time=1.0, ms_level=1, polarity=1),
        L.Spectrum(L.plain_spectrum(MZ, INTENSITIES), retention_time=2.0, ms_level=2, polarity=1,
                   collision_energy=25.0, cone_voltage=30.0,
                   supplemental_properties=r.supplemental([("ConeVoltage", "30")])),
        L.Spectrum(L.plain_spectrum([], []), ms_level=2),
    ])


def dad_function(with_axis: bool) -> L.QualFunction:
    axis = [200.0, 210.0, 220.0, 230.0] if with_axis else None
    return L.DadFunction([L.Spectrum(L.dad_spectrum([1.0, 3.0, 2.0, 4.0]), retention_time=0.5),
                          L.Spectrum(L.dad_efficient_spectrum([5, 6, 7]), retention_time=1.5)],
                         wavelength_arr=axis)


def chromatograms() -> list[L.QuanFunction]:
    times, values = [0.5, 1.0, 1.5], [10.0, 20.0, 5.0]
    efficient = b.chromatogram_block(b.segment(
        b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION,
        b.chromatogram_efficient_content(0, b.scaled(times, 3), [10, 20, 5], time_power=3)))
    return [L.QuanFunction(L.plain_chromatogram(times, values), compound_name="Caffeine",
                           detector_type=1, quan_analysis_type=1, q1=195.1, q3=138.0),
            L.QuanFunction(efficient, compound_name="Caffeine", detector_type=1,
                           quan_analysis_type=2, extract_value=195.0877, extract_tolerance=0.5),
            L.AnalogFunction(L.plain_chromatogram(times, values), compound_name="UV 254 nm")]


def seeds(record: dict | None = None) -> dict[str, bytes]:
    files = {
        "whole.vesk": ([L.Measurement([qual_with_stored_conditions(), dad_function(True),
                                       *chromatograms()], sample_name="S1", sample_id="ID1"),
                        L.Measurement([qual_with_derived_conditions(), dad_function(False)],
                                      sample_name="S2")], (3, 6, 0)),
        "whole_3_2.vesk": ([L.Measurement([qual_with_derived_conditions(), *chromatograms()])],
                           (3, 2, 0)),
        "qual_stored.vesk": ([L.Measurement([qual_with_stored_conditions()])], (3, 6, 0)),
        "dad.vesk": ([L.Measurement([dad_function(True)])], (3, 6, 0)),
        "quan.vesk": ([L.Measurement(chromatograms())], (3, 6, 0)),
        "empty.vesk": ([L.Measurement([])], (3, 6, 0)),
    }
    out = {}
    for name, (measurements, version) in files.items():
        placed: list = []
        out[name] = L.build_file(measurements, version, record=placed)
        if record is not None:
            record[name] = placed
    return out
