"""Decoding benchmark: every spectrum of a generated file (20,000 spectra of 1,500 points,
mostly encoding 52 option 4, with a mix of the other encodings) decoded into a list of
SpectrumPoint, against two baselines measured in the same run: only decompressing the same
Zstandard frames (in C++, one reused context) and only building point lists of the same
lengths through the common C API. The single-range gathering path (one XicInfo, as the DAD
max plot uses it) is measured against decompression alone.

Aims: decoding <= 1.5 x (decompression + list building); gathering <= 1.3 x decompression.
Two more times separate the costs: the reader only opening and closing every compressed block
(its own window handling included: the floor that the reader sets for both paths), and the
core decoding every spectrum without creating Python objects.
"""


import _bench_decode
import decode_data
from timing import best_time
from vesk_data_access._internal._reader import QepFileReader, XicInfo
from vesk_data_access.common import ValueRange

def measure(label, path, spectra):
    reader = QepFileReader._QepFileReader__create_instance(str(path))
    set_buffer = reader._QepFileReader__set_buffer
    read_spectrum = reader._QepFileReader__read_spectrum
    gather = reader._QepFileReader__read_spectrum_for_multiple_xic
    offsets = [s["offset"] for s in spectra]

    lengths = []
    for offset in offsets:
        set_buffer(offset)
        lengths.append(len(read_spectrum()))
    data = path.read_bytes()
    frames = [data[start:start + size] for s in spectra for start, size in s["frames"]]
    del data
    _bench_decode.prepare(frames, lengths)

    def decode_all():
        for offset in offsets:
            set_buffer(offset)
            read_spectrum()

    open_block = reader._QepFileReader__set_decompressed_buffer
    close_block = reader._QepFileReader__reset_decompressed_buffer
    frame_starts = [start - 5 for s in spectra for start, _ in s["frames"]]

    def open_close_all():
        for start in frame_starts:
            set_buffer(start)
            open_block()
            close_block()

    info = XicInfo._XicInfo__create_instance(ValueRange(500.0, 500.5))
    infos = [info]
    points = info._XicInfo__spectrum_point

    def gather_all():
        for offset in offsets:
            info._XicInfo__is_break_to_read = False
            points.clear()
            set_buffer(offset)
            gather(infos)

    decode = best_time(decode_all)
    decompress = best_time(_bench_decode.decompress_all)
    build = best_time(_bench_decode.build_lists)
    gathering = best_time(gather_all)
    floor = best_time(open_close_all)
    core = best_time(lambda: _bench_decode.core_decode(str(path), offsets))
    n_points = sum(lengths)
    print(f"{label}: {len(spectra)} spectra, {n_points} points, {len(frames)} frames")
    print(f"  decode to point lists   {decode:8.4f} s")
    print(f"  decompression only      {decompress:8.4f} s")
    print(f"  point lists only        {build:8.4f} s")
    print(f"  single-range gathering  {gathering:8.4f} s")
    print(f"  reader block open/close {floor:8.4f} s")
    print(f"  decode in the core only {core:8.4f} s   (no Python objects)")
    print(f"  decode / (decompression + lists) = {decode / (decompress + build):5.2f}   (aim <= 1.5)")
    print(f"  gathering / decompression        = {gathering / decompress:5.2f}   (aim <= 1.3)")
    print(f"  decode / (block open/close + lists) = {decode / (floor + build):5.2f}")
    print(f"  gathering / block open/close        = {gathering / floor:5.2f}")


def main():
    path, spectra = decode_data.load()
    measure("all encodings", path, spectra)
    measure("encoding 52 option 4", path,
            [s for s in spectra if s["symbol"] == 52 and s["option"] == 4])


if __name__ == "__main__":
    main()
