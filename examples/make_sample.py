#!/usr/bin/python3
"""Writes examples/sample.vesk: a small, made-up LC-MS run for trying the library.

    /usr/bin/python3 examples/make_sample.py [OUTPUT]

Two injections (a QC mix and a sample) of three compounds that elute as Gaussian peaks:

- full-scan MS1 with positive/negative switching (conditions derived from the spectrum
  descriptions), a profile spectrum for every positive scan, spectra stored as float32, float64
  and scaled-integer blocks;
- data-dependent MS2 product-ion scans whose acquisition conditions are stored with the
  function;
- a diode-array (DAD) function with its wavelength axis;
- SRM transitions and a SIM trace, one chromatogram each;
- two analog traces (a UV channel and the pump pressure).

The file is built with the test suite's Vesk writer (tests/vesk_writer, which needs the
python3-zstandard package). The output is the same on every run: the noise comes from a seeded
generator and nothing depends on the clock.
"""

from __future__ import annotations

import datetime
import math
import random
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests"))

from vesk_writer import blocks as b  # noqa: E402
from vesk_writer import layout as L  # noqa: E402
from vesk_writer import records as r  # noqa: E402
from vesk_writer import values as v  # noqa: E402

POSITIVE, NEGATIVE = 1, 2  # PolarityTypes
CENTROID = 1  # SpectrumTypes
MS, DAD, ANALOG = 1, 2, 3  # DetectorTypes
SRM, SIM = 1, 2  # QuanAnalysisTypes
ISTD = 1  # CompoundTypes
GENERIC = 1  # InstrumentManufacturers

RUN_MINUTES = 6.0
MS1_SCANS = 240  # alternating positive and negative scans


class Compound:
    def __init__(self, name, rt, width, mz_pos, mz_neg, height, fragments, uv_max, q3, ce):
        self.name, self.rt, self.width = name, rt, width
        self.mz_pos, self.mz_neg, self.height = mz_pos, mz_neg, height
        self.fragments = fragments  # (m/z, relative intensity) of the product-ion spectrum
        self.uv_max = uv_max  # nm
        self.q3, self.ce = q3, ce

    def elution(self, t: float) -> float:
        return math.exp(-0.5 * ((t - self.rt) / self.width) ** 2)


COMPOUNDS = [
    Compound("Paracetamol", 1.45, 0.07, 152.0706, 150.0561, 4.0e6,
             [(110.0600, 1.0), (93.0335, 0.35), (65.0386, 0.12)], 243.0, 110.1, 22.0),
    Compound("Caffeine", 2.60, 0.08, 195.0877, None, 9.0e6,
             [(138.0662, 1.0), (110.0713, 0.28), (83.0604, 0.10)], 273.0, 138.0, 25.0),
    Compound("Ibuprofen", 4.35, 0.10, 207.1380, 205.1234, 2.5e6,
             [(161.1325, 1.0), (119.0855, 0.40), (91.0542, 0.15)], 222.0, 161.1, 15.0),
]
ISOTOPE_STEP, ISOTOPE_RATIO = 1.003355, 0.11


def scan_times(n: int, start: float = 0.05) -> list[float]:
    step = (RUN_MINUTES - start) / n
    return [round(start + i * step, 4) for i in range(n)]


def ms1_peaks(t: float, polarity: int, amount: float, rng: random.Random):
    """Centroids (m/z ascending) of one full scan: the compounds with their first isotope,
    plus chemical noise."""
    peaks = []
    for c in COMPOUNDS:
        mz = c.mz_pos if polarity == POSITIVE else c.mz_neg
        if mz is None:
            continue
        height = c.height * amount * c.elution(t) * (1.0 if polarity == POSITIVE else 0.3)
        if height > 50.0:
            peaks.append((mz, height))
            peaks.append((mz + ISOTOPE_STEP, height * ISOTOPE_RATIO))
    for _ in range(16):
        peaks.append((round(rng.uniform(100.0, 600.0), 4), rng.uniform(200.0, 4000.0)))
    return sorted((round(mz, 4), round(i, 1)) for mz, i in peaks)


def profile_of(peaks, resolution: float = 30000.0):
    """A profile spectrum: each centroid drawn as a Gaussian of 9 samples (m/z to 5 decimals)."""
    points = []
    for mz, height in peaks:
        sigma = mz / resolution / 2.355
        for k in range(-4, 5):
            x = mz + k * sigma * 0.75
            points.append((round(x, 5), round(height * math.exp(-0.5 * (k * 0.75) ** 2), 1)))
    points.sort()
    return [p[0] for p in points], [p[1] for p in points]


def spectrum_block(index: int, mz, intensities):
    """Rotates the spectrum encodings: float32, scaled integers, float64."""
    kind = index % 3
    if kind == 0:
        return L.plain_spectrum(mz, intensities)
    if kind == 1:
        return L.efficient_spectrum(mz, [int(i) for i in intensities], mz_power=4)
    return L.double_spectrum(mz, intensities)


def trailer(mz, intensities):
    """TIC, base-peak m/z and base-peak intensity stored with each spectrum."""
    if not mz:
        return (0.0, 0.0, 0.0)
    top = max(range(len(mz)), key=lambda k: intensities[k])
    return (float(sum(intensities)), mz[top], intensities[top])


def ms1_function(amount: float, rng: random.Random, with_profile: bool = True):
    spectra = []
    for i, t in enumerate(scan_times(MS1_SCANS)):
        polarity = POSITIVE if i % 2 == 0 else NEGATIVE
        peaks = ms1_peaks(t, polarity, amount, rng)
        mz, intensities = [p[0] for p in peaks], [p[1] for p in peaks]
        profile = None
        if with_profile and polarity == POSITIVE:
            pmz, pint = profile_of(peaks)
            profile = L.efficient_spectrum(pmz, [round(i) for i in pint], mz_power=5)
        spectra.append(L.Spectrum(
            spectrum_block(i, mz, intensities), profile=profile,
            total_ion_base_peak=trailer(mz, intensities), retention_time=t, ms_level=1,
            polarity=polarity, spectrum_type=CENTROID, mass_range=(100.0, 600.0),
            is_profile_spectrum_measured=profile is not None))
    return L.QualFunction(spectra, supplemental_properties=r.supplemental(
        [("ScanMode", "Full scan"), ("Resolution", "30000")]))


def ms2_function(amount: float, rng: random.Random):
    """One product-ion scan per compound each time its precursor is above the trigger; the
    three precursor conditions share one stored core condition per collision energy."""
    cores = [r.core_condition(ms_level=2, collision_energy=c.ce, polarity=POSITIVE,
                              mass_range=(50.0, 250.0), original_measured_spectrum_type=CENTROID)
             for c in COMPOUNDS]
    conditions = [r.condition(core_index=k, precursor_value=c.mz_pos,
                              precursor_range=(c.mz_pos - 0.5, c.mz_pos + 0.5))
                  for k, c in enumerate(COMPOUNDS)]
    spectra = []
    for i, t in enumerate(scan_times(MS1_SCANS)):
        for k, c in enumerate(COMPOUNDS):
            level = c.height * amount * c.elution(t)
            if i % 2 or level < 2.0e5:
                continue
            peaks = [(fmz, round(level * 0.4 * rel * rng.uniform(0.9, 1.1), 1))
                     for fmz, rel in c.fragments]
            peaks.append((c.mz_pos, round(level * 0.05, 1)))
            peaks.sort()
            mz, intensities = [p[0] for p in peaks], [p[1] for p in peaks]
            spectra.append(L.Spectrum(
                L.double_spectrum(mz, intensities), total_ion_base_peak=trailer(mz, intensities),
                retention_time=round(t + 0.01, 4), ms_level=2, polarity=POSITIVE,
                spectrum_type=CENTROID, collision_energy=c.ce, precursor_value=c.mz_pos,
                precursor_index=i, acquisition_condition_index=k))
    return L.QualFunction(spectra, core_conditions=cores, conditions=conditions,
                          supplemental_properties=r.supplemental([("ScanMode", "DDA")]))


WAVELENGTHS = [float(w) for w in range(200, 402, 2)]


def dad_function(amount: float, rng: random.Random):
    spectra = []
    for i, t in enumerate(scan_times(180)):
        absorbance = []
        for w in WAVELENGTHS:
            a = 0.8 * math.exp(-(w - 200.0) / 12.0)  # solvent cut-off
            for c in COMPOUNDS:
                band = math.exp(-0.5 * ((w - c.uv_max) / 14.0) ** 2)
                a += 600.0 * amount * c.elution(t) * band
            absorbance.append(a + rng.uniform(0.0, 0.4))
        if i % 2 == 0:
            block = L.dad_spectrum([round(a, 3) for a in absorbance])
        else:
            block = L.dad_efficient_spectrum([round(a) for a in absorbance])
        spectra.append(L.Spectrum(block, retention_time=t))
    return L.DadFunction(spectra, wavelength_arr=WAVELENGTHS,
                         supplemental_properties=r.supplemental([("Unit", "mAU")]))


def trace(times, compounds, scale: float, rng: random.Random, baseline: float = 0.0):
    return [round(baseline + sum(scale * c.height * c.elution(t) for c in compounds)
                  + rng.uniform(0.0, scale * 2.0e3), 2) for t in times]


def chromatogram(times, intensities, efficient: bool):
    if not efficient:
        return L.plain_chromatogram(times, intensities)
    # scaled integer times (power 3) and integer intensities
    content = b.chromatogram_efficient_content(0, b.scaled(times, 3), [round(i) for i in
                                                                       intensities], 3)
    return b.chromatogram_block(b.segment(b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION, content))


def quan_functions(amount: float, rng: random.Random):
    times = scan_times(240, 0.0)
    functions = []
    for k, c in enumerate(COMPOUNDS[:2]):
        functions.append(L.QuanFunction(
            chromatogram(times, trace(times, [c], 0.02 * amount, rng), k == 1),
            detector_type=MS, quan_analysis_type=SRM, compound_name=c.name,
            q1=round(c.mz_pos, 1), q3=c.q3, collision_energy=c.ce, polarity_type=POSITIVE,
            estimated_retention_time=c.rt, is_quan_transition=True,
            supplemental_properties=r.supplemental([("Dwell", "20 ms")])))
    istd = Compound("Caffeine-d9", 2.58, 0.08, 204.1442, None, 3.0e6, [], 273.0, 144.1, 25.0)
    functions.append(L.QuanFunction(
        chromatogram(times, trace(times, [istd], 0.02, rng), False), detector_type=MS,
        quan_analysis_type=SRM, compound_name=istd.name, q1=204.1, q3=144.1, collision_energy=25.0,
        compound_type=ISTD, polarity_type=POSITIVE, estimated_retention_time=istd.rt,
        concentration=50.0, is_quan_transition=False))
    ibuprofen = COMPOUNDS[2]
    functions.append(L.QuanFunction(
        chromatogram(times, trace(times, [ibuprofen], 0.05 * amount, rng), True),
        detector_type=MS, quan_analysis_type=SIM, compound_name=ibuprofen.name,
        extract_value=ibuprofen.mz_pos, extract_tolerance=0.5, polarity_type=POSITIVE,
        estimated_retention_time=ibuprofen.rt))
    return functions


def analog_functions(amount: float, rng: random.Random):
    times = scan_times(300, 0.0)
    uv = [round(0.02 + sum(300.0 * amount * c.elution(t) * math.exp(
        -0.5 * ((254.0 - c.uv_max) / 14.0) ** 2) for c in COMPOUNDS)
        + rng.uniform(0.0, 0.3), 3) for t in times]
    pressure = [round(412.0 + 35.0 * math.sin(t / RUN_MINUTES * math.pi) + rng.uniform(-0.5, 0.5),
                      2) for t in times]
    return [L.AnalogFunction(L.plain_chromatogram(times, uv), compound_name="UV 254 nm",
                             detector_type=ANALOG),
            L.AnalogFunction(L.plain_chromatogram(times, pressure), compound_name="Pump pressure",
                             detector_type=ANALOG,
                             supplemental_properties=r.supplemental([("Unit", "bar")]))]


def measurement(name, sample_id, well, amount, moment, seed, full=True):
    rng = random.Random(seed)
    functions = [ms1_function(amount, rng, with_profile=full)]
    if full:
        functions += [ms2_function(amount, rng), dad_function(amount, rng)]
    functions += quan_functions(amount, rng) + analog_functions(amount, rng)
    return L.Measurement(
        functions, hash=f"{seed:08x}", sample_name=name, sample_id=sample_id,
        acquisition_method_file_name="Methods/rp_gradient_6min.meth", dilution_factor=1.0,
        injection_volume=2.0, original_file_path=f"D:/Data/2024-05-17/{sample_id}.raw",
        instrument_product_name="Example LC-HRMS", measurement_user_name="analyst",
        plate_code="Plate 1", well_code=well, measurement_date_time=v.ticks_of(moment),
        instrument_manufacturer=GENERIC, source_file_definition="Example acquisition software",
        supplemental_properties=r.supplemental([("Column", "C18, 2.1 x 100 mm"),
                                                ("Flow", "0.4 mL/min")]))


def build() -> bytes:
    return L.build_file([
        measurement("QC Mix 01", "QC-01", "A1", 1.0, datetime.datetime(2024, 5, 17, 9, 30), 1),
        measurement("Sample 02", "S-02", "A2", 0.35, datetime.datetime(2024, 5, 17, 9, 41), 2,
                    full=False),
    ])


def main() -> None:
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else HERE / "sample.vesk"
    data = build()
    out.write_bytes(data)
    print(f"wrote {out} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
