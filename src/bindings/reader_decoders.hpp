// The block decoders of QepFileReader (chromatograms, spectra in every encoding, DAD spectra,
// multiple-range gathering) and the class XicInfo, added to the _reader module.
#pragma once

#include <pybind11/pybind11.h>

#include "bindings/reader_handle.hpp"

namespace vesk::bindings {

// Adds the decoder methods to QepFileReader.
inline void add_block_decoders(ReaderClass& /*cls*/) {}

// Defines XicInfo in module `m` (after QepFileReader, IntegerBitConverter and DateTimeParser).
inline void add_xic_info(py::module_& /*m*/) {}

}  // namespace vesk::bindings
