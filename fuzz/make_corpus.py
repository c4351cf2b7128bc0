"""Seed corpus for the fuzz targets, made by the writer (tests/vesk_writer):

    OUT_DIR/files/           small whole files of every kind of function and spectrum encoding
                             (tests/vesk_writer/samples.py), the seeds of every target
    OUT_DIR/fuzz_walk/       each block of every encoding on its own
    OUT_DIR/fuzz_structure/  each kind of description and condition record on its own, with
                             and without its optional fields
    OUT_DIR/fuzz_public/     (none of its own)

    /usr/bin/python3 fuzz/make_corpus.py OUT_DIR
"""

import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))

from vesk_writer import records as r  # noqa: E402
from vesk_writer import samples  # noqa: E402

VERSION = (3, 6, 0)


def block_seeds() -> dict[str, bytes]:
    blocks = samples.spectra_of_every_encoding()
    blocks += [f.chromatogram for f in samples.chromatograms()]
    blocks += [s.block for s in samples.dad_function(True).spectra]
    return {f"block_{i:02}": block for i, block in enumerate(blocks)}


def record_seeds() -> dict[str, bytes]:
    out = {
        "measurement": r.measurement_description(
            sample_name="S1", sample_id="ID1", dilution_factor=2.0, measurement_date_time=1,
            instrument_manufacturer=1, supplemental_properties=r.supplemental([("A", "1")])),
        "measurement_bare": r.measurement_description(),
        "function_bare": r.qual_function(),
    }
    qual = samples.qual_with_stored_conditions()
    out["function_qual"] = qual.description_record()
    out["function_dad"] = samples.dad_function(True).description_record()
    for i, chromatogram in enumerate(samples.chromatograms()):
        out[f"function_quan_{i}"] = chromatogram.description_record(VERSION)
        out[f"function_quan_{i}_3_5"] = chromatogram.description_record((3, 5))
    spectra = qual.spectra + samples.qual_with_derived_conditions().spectra
    for i, spectrum in enumerate(spectra[:4]):
        out[f"spectrum_{i}"] = spectrum.description_record(True)
        out[f"spectrum_{i}_narrow"] = spectrum.description_record(False)
    for i, core in enumerate(qual.fields["core_conditions"]):
        out[f"core_condition_{i}"] = core
    for i, condition in enumerate(qual.fields["conditions"]):
        out[f"condition_{i}"] = condition
    return out


def main() -> None:
    out = Path(sys.argv[1])
    shutil.rmtree(out, ignore_errors=True)
    corpora = {
        "files": samples.seeds(),
        "fuzz_walk": block_seeds(),
        "fuzz_structure": record_seeds(),
        "fuzz_public": {},
    }
    for folder, seeds in corpora.items():
        (out / folder).mkdir(parents=True)
        for name, data in seeds.items():
            (out / folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
