// The block decoders of QepFileReader: chromatograms, spectra in every encoding, DAD spectra,
// multiple-range gathering into XicInfo objects, the packed-array helpers. All decoding happens
// in the core, under the reader's lock for the decoders that read the file; these wrappers
// convert arguments first and turn the core's vectors into Python lists in one pass after the
// lock is dropped.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bindings/common_capi.hpp"
#include "bindings/convert.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "blocks/add_zero.hpp"
#include "blocks/chromatogram.hpp"
#include "blocks/dad.hpp"
#include "blocks/efficient_spectrum.hpp"
#include "blocks/gathering.hpp"
#include "blocks/spectrum.hpp"
#include "format/int128.hpp"
#include "format/packed.hpp"
#include "vesk_data_access/_internal/_reader/reader.hpp"

namespace vesk::bindings::reader {
namespace {

// A Python int of any 128-bit value.
py::object int_of(format::Int128 value) {
    // Both bounds are included, so INT64_MIN and INT64_MAX still take the direct route.
    if (value >= INT64_MIN && value <= INT64_MAX) {
        return checked(PyLong_FromLongLong(static_cast<long long>(value)));
    }
    // Wider values travel as decimal text, which Python parses to an int of any size. For instance
    // 9223372036854775808, one above INT64_MAX, arrives here.
    return checked(PyLong_FromString(format::decimal_text(value).c_str(), nullptr, 10));
}

// Used for 32-bit and 64-bit vectors alike; widening to long long loses nothing for either.
template <typename T>
py::object int_list(const std::vector<T>& values) {
    // PyList_New leaves the slots empty, and the list must not reach Python code before they are
    // filled. If creating a number throws midway, the list is released with the remaining slots
    // empty, which its destructor allows.
    py::object list = checked(PyList_New(static_cast<Py_ssize_t>(values.size())));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // PyList_SET_ITEM takes over the reference, hence release(): without it the number would
        // be freed while the list still pointed to it.
        PyList_SET_ITEM(
            list.ptr(), static_cast<Py_ssize_t>(i),
            checked(PyLong_FromLongLong(static_cast<long long>(values[i]))).release().ptr());
    }
    return list;
}

// The same one-pass filling as int_list, with Python floats as elements. An empty vector gives an
// empty list.
py::object float_list(const std::vector<double>& values) {
    py::object list = checked(PyList_New(static_cast<Py_ssize_t>(values.size())));
    for (std::size_t i = 0; i < values.size(); ++i) {
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i),
                        checked(PyFloat_FromDouble(values[i])).release().ptr());
    }
    return list;
}

// The bytes of any buffer (bytes, bytearray, memoryview) as a borrowed span.
struct BorrowedBytes {
    // PyBUF_SIMPLE asks for one contiguous run of bytes; an object without a buffer, or a
    // memoryview with gaps, raises here. When the constructor throws, the destructor does not run,
    // so a view that was never acquired is not released.
    explicit BorrowedBytes(const py::object& obj) {
        if (PyObject_GetBuffer(obj.ptr(), &view, PyBUF_SIMPLE) != 0) {
            throw py::error_already_set();
        }
    }
    // Until this release a bytearray refuses to be resized, so the span cannot lose its memory
    // while a decoder works on it.
    ~BorrowedBytes() { PyBuffer_Release(&view); }
    // A copy would release the same view a second time.
    BorrowedBytes(const BorrowedBytes&) = delete;
    BorrowedBytes& operator=(const BorrowedBytes&) = delete;
    // Valid only while this object lives, because it points into the Python object's own memory.
    [[nodiscard]] std::span<const std::uint8_t> span() const {
        return {static_cast<const std::uint8_t*>(view.buf), static_cast<std::size_t>(view.len)};
    }
    Py_buffer view{};
};

// ---- __add_zero on Python lists, with the interpreter's own look-up and assignment errors
struct PyListZeroOps {
    // The four pointers are borrowed. The method that builds this struct holds the argument
    // objects for the whole call, so no reference counting is needed here.
    PyObject* filtered;
    PyObject* filtered_intensities;
    PyObject* steps;
    PyObject* intensities;

    // Asks Python for the length on every call; a negative result means that an exception is
    // already set.
    [[nodiscard]] std::size_t filtered_size() const {
        const Py_ssize_t n = PyObject_Length(filtered);
        if (n < 0) {
            throw py::error_already_set();
        }
        return static_cast<std::size_t>(n);
    }
    [[nodiscard]] std::int64_t filtered_step(std::size_t i) const {
        py::object item = checked(PySequence_GetItem(filtered, static_cast<Py_ssize_t>(i)));
        const long long value = PyLong_AsLongLong(item.ptr());
        // -1 is both a legal value and the error return, so the error indicator has to be
        // consulted to tell them apart.
        if (value == -1 && PyErr_Occurred()) {
            throw py::error_already_set();
        }
        return value;
    }
    // Takes 128 bits, so a step computed beyond the 64-bit range is still stored as the exact
    // Python int.
    void set_step(std::size_t c, format::Int128 value) { assign(steps, c, int_of(value)); }
    // Writes the integer 0, not 0.0.
    void set_zero_intensity(std::size_t c) { assign(intensities, c, checked(PyLong_FromLong(0))); }
    // Moves the Python object itself from list to list, so an intensity keeps its type and value
    // without passing through a C++ number.
    void copy_intensity(std::size_t c, std::size_t i) {
        py::object item =
            checked(PySequence_GetItem(filtered_intensities, static_cast<Py_ssize_t>(i)));
        assign(intensities, c, item);
    }
    static void assign(PyObject* list, std::size_t c, const py::object& value) {
        // Replaces an existing element and does not append, so the output lists must be long
        // enough beforehand; an index past the end raises IndexError. The call takes its own
        // reference and leaves the caller's alone.
        if (PySequence_SetItem(list, static_cast<Py_ssize_t>(c), value.ptr()) != 0) {
            throw py::error_already_set();
        }
    }
};

// ---- XicInfo objects as gathering targets

// The mangled XicInfo field names, built once.
struct XicFields {
    std::string is_break_to_read = mangled(kXicInfoClass, "is_break_to_read");
    std::string mz_range = mangled(kXicInfoClass, "mz_range");
    std::string minimum_intensity = mangled(kXicInfoClass, "minimum_intensity");
    std::string spectrum_point = mangled(kXicInfoClass, "spectrum_point");
};

const XicFields& xic_fields() {
    // Built on the first call and shared afterwards. It holds C++ strings and no Python objects,
    // so destroying it after the interpreter has shut down does no harm.
    static const XicFields fields;
    return fields;
}

// Reads every XicInfo of `xic_arr` into the gatherer's targets. A field that cannot be had
// marks its target unusable and keeps the error, raised when a point first reaches it (as a
// Python loop would meet it).
class XicTargets {
  public:
    explicit XicTargets(const py::object& xic_arr) {
        const Py_ssize_t n = PyObject_Length(xic_arr.ptr());
        if (n < 0) {
            throw py::error_already_set();
        }
        std::vector<blocks::RangeTarget> targets(static_cast<std::size_t>(n));
        infos_.reserve(static_cast<std::size_t>(n));
        // Starts with no error in any slot. The targets, infos_, errors_ and was_closed_ all use
        // the position in xic_arr as their index.
        errors_.resize(static_cast<std::size_t>(n));
        for (Py_ssize_t i = 0; i < n; ++i) {
            // Outside the try block on purpose of effect: an element that cannot be fetched at all
            // ends the construction, while a bad field of an element is merely remembered.
            py::object info = checked(PySequence_GetItem(xic_arr.ptr(), i));
            blocks::RangeTarget& t = targets[static_cast<std::size_t>(i)];
            try {
                // Any Python value is accepted and judged by its truth, so 1 closes the target
                // just as True does.
                t.closed = py::bool_(info.attr(xic_fields().is_break_to_read.c_str()));
                // A closed target gathers no points, so its range and minimum are not read, and
                // problems in those fields do not surface.
                if (!t.closed) {
                    py::object range = info.attr(xic_fields().mz_range.c_str());
                    t.window.min = as_double(range.attr("min"));
                    t.window.max = as_double(range.attr("max"));
                    t.minimum_intensity =
                        as_double(info.attr(xic_fields().minimum_intensity.c_str()));
                }
            } catch (py::error_already_set& e) {
                t.unusable = true;
                // The exception is moved into the slot of its target, where run() finds it again
                // by index.
                errors_[static_cast<std::size_t>(i)].emplace(std::move(e));
            }
            // Appended after the try block, so an unusable element is stored as well. Skipping it
            // would shift the index of all later elements.
            infos_.push_back(std::move(info));
        }
        // The gatherer owns the targets from here on, so their state has to be read through it, as
        // the loop below does.
        gatherer_.emplace(std::move(targets));
        was_closed_.reserve(static_cast<std::size_t>(n));
        for (const auto& t : gatherer_->targets()) {
            // Remembers which targets were closed at the start, so that flush() can tell which
            // ones the decoding closed.
            was_closed_.push_back(t.closed);
        }
    }

    [[nodiscard]] blocks::RangeGatherer& gatherer() { return *gatherer_; }

    // Runs `decode` and files what it gathered into the XicInfo objects, also when it fails
    // (points filed before a failure stay filed).
    template <typename Decode>
    void run(Decode&& decode) {
        try {
            decode(*gatherer_);
        } catch (const blocks::UnusableRange& u) {
            // The points are filed before the error is restored, because flush() calls into
            // Python, which must not happen with an exception already pending.
            flush();
            errors_[u.index]->restore();
            // Picks up the exception that restore() has just put in place, so the caller sees the
            // original error from reading the field.
            throw py::error_already_set();
        } catch (...) {
            // Covers other failures, such as a decoder that stops partway. The rethrow keeps the
            // exception's type; should flush() itself throw, that error is raised instead.
            flush();
            throw;
        }
        flush();
    }

  private:
    // Turns the collected points into Python objects and writes closed flags back. The collected
    // points are not cleared, so an XicTargets object serves for one run.
    void flush() {
        const CommonApi& api = common();
        // One slot per target, filled when its first point turns up. A target without points is
        // never asked for its list, and the others are asked once.
        std::vector<py::object> lists(infos_.size());
        for (const blocks::CollectedPoint& c : gatherer_->collected()) {
            py::object& list = lists[c.range];
            if (!list) {
                list = infos_[c.range].attr(xic_fields().spectrum_point.c_str());
            }
            py::object point = checked(api.new_spectrum_point(c.point.x, c.point.intensity));
            // The direct append is for exact lists. A subclass or another container may have its
            // own append, so it is called through the attribute.
            if (PyList_CheckExact(list.ptr())) {
                // PyList_Append takes a reference of its own, and point drops the one it holds at
                // the end of the loop body.
                if (PyList_Append(list.ptr(), point.ptr()) != 0) {
                    throw py::error_already_set();
                }
            } else {
                list.attr("append")(point);
            }
        }
        const auto& targets = gatherer_->targets();
        for (std::size_t i = 0; i < targets.size(); ++i) {
            // Writes only a change from open to closed. A target that was closed from the start is
            // left alone, so its attribute keeps the object it had.
            if (targets[i].closed && !was_closed_[i]) {
                infos_[i].attr(xic_fields().is_break_to_read.c_str()) = py::bool_(true);
                was_closed_[i] = true;
            }
        }
    }

    std::vector<py::object> infos_;
    std::vector<std::optional<py::error_already_set>> errors_;
    // Optional because it is built from the finished targets, at the end of the constructor's
    // loop.
    std::optional<blocks::RangeGatherer> gatherer_;
    std::vector<bool> was_closed_;
};

}  // namespace

// Adds the decoder methods to QepFileReader.
void add_block_decoders(ReaderClass& cls) {
    using format::TaggedReader;
    using Points = std::vector<Point>;
    // The string it returns is a temporary that lives until the surrounding cls.def call has
    // ended, which is long enough because pybind11 copies the name.
    const auto name = [](const char* n) { return mangled(kReaderClass, n); };

    // ---- packed arrays
    cls.def(
        name("read_compressed_int_array").c_str(),
        [](QepFileReaderHandle&, const py::object& unwrapped_bytes, std::int64_t size) {
            // The packed-array decoders for int and long work on the argument alone, so the reader
            // is unnamed and no lock is taken.
            BorrowedBytes bytes(unwrapped_bytes);
            std::vector<std::int32_t> values;
            format::decode_planar_int32(bytes.span(), size, values);
            // The numbers are copied into Python objects before the buffer is released at the end
            // of the lambda.
            return int_list(values);
        },
        py::arg("unwrapped_bytes"), py::arg("size"));
    cls.def(
        name("read_compressed_long_array").c_str(),
        [](QepFileReaderHandle&, const py::object& unwrapped_bytes, std::int64_t size) {
            BorrowedBytes bytes(unwrapped_bytes);
            std::vector<std::int64_t> values;
            format::decode_planar_int64(bytes.span(), size, values);
            return int_list(values);
        },
        py::arg("unwrapped_bytes"), py::arg("size"));
    cls.def(
        name("read_float_array").c_str(),
        [](QepFileReaderHandle& self, std::int64_t size) {
            return float_list(
                with_reader(self, [size](TaggedReader& r) { return r.read_float_array(size); }));
        },
        py::arg("size"));
    cls.def(
        name("convert_compression_ready_int_to_int").c_str(),
        [](QepFileReaderHandle&, std::int64_t compression_ready_int) {
            return format::from_compression_ready(compression_ready_int);
        },
        py::arg("compression_ready_int"));
    cls.def(
        name("convert_int_to_compression_ready_int").c_str(),
        [](QepFileReaderHandle&, std::int64_t int_value) {
            // The result for a 64-bit argument is a 128-bit value, so it goes through int_of and
            // not through pybind11's integer conversion.
            return int_of(format::to_compression_ready(int_value));
        },
        py::arg("int_value"));

    // ---- chromatogram and spectrum blocks
    cls.def(name("read_chromatogram").c_str(), [](QepFileReaderHandle& self) {
        return chromatogram_points(
            with_reader(self, [](TaggedReader& r) { return blocks::read_chromatogram(r); }));
    });
    cls.def(name("read_spectrum").c_str(), [](QepFileReaderHandle& self) {
        return spectrum_points(
            with_reader(self, [](TaggedReader& r) { return blocks::read_spectrum(r); }));
    });
    using SegmentDecoder = void (*)(format::TaggedReader&, Points&);
    // Four methods share one signature and one binding; another decoder of this shape needs a new
    // row and nothing else.
    const std::pair<const char*, SegmentDecoder> efficient[] = {
        {"read_zstd_efficient_spectrum", &blocks::read_zstd_efficient_spectrum},
        {"read_efficient_mz_compressed_spectrum", &blocks::read_efficient_mz_compressed_spectrum},
        {"read_efficient_sciex_spectrum", &blocks::read_efficient_sciex_spectrum},
        {"read_efficient_agilent_spectrum", &blocks::read_efficient_agilent_spectrum},
    };
    for (const auto& entry : efficient) {
        // The function pointer is copied out of the table because the lambda outlives it: the
        // table is a local array, gone when this function returns.
        const SegmentDecoder decoder = entry.second;
        cls.def(name(entry.first).c_str(), [decoder](QepFileReaderHandle& self) {
            return spectrum_points(with_reader(self, [decoder](TaggedReader& r) {
                // Points are collected in a C++ vector while the reader is locked; they become
                // Python objects after with_reader has returned.
                Points points;
                decoder(r, points);
                return points;
            }));
        });
    }
    cls.def(
        name("get_sciex_mass").c_str(),
        [](QepFileReaderHandle&, const py::object& bin_index, const py::object& ca,
           const py::object& t0, const py::object& resolution) {
            return blocks::sciex_mass(as_double(bin_index), as_double(ca), as_double(t0),
                                      as_double(resolution));
        },
        py::arg("bin_index"), py::arg("ca"), py::arg("t0"), py::arg("resolution"));
    cls.def(
        name("add_zero").c_str(),
        [](QepFileReaderHandle&, const py::object& min_index_diff,
           const py::object& filtered_index_arr, const py::object& filtered_intensity_arr,
           const py::object& index_arr, const py::object& intensity_arr) {
            // A 32-bit integer parameter: integers only (no float truncation), range-checked.
            std::int32_t diff = 0;
            // Checked before the conversion, so 2.0 raises TypeError although its value is whole.
            if (!PyIndex_Check(min_index_diff.ptr())) {
                PyErr_Format(PyExc_TypeError, "an integer is required (got type %.200s)",
                             Py_TYPE(min_index_diff.ptr())->tp_name);
                throw py::error_already_set();
            }
            // On failure to_int32 leaves a Python exception set, for example for 2147483648, which
            // is one above the 32-bit range.
            if (!to_int32(min_index_diff.ptr(), diff)) {
                throw py::error_already_set();
            }
            PyListZeroOps ops{filtered_index_arr.ptr(), filtered_intensity_arr.ptr(),
                              index_arr.ptr(), intensity_arr.ptr()};
            // The result is written into index_arr and intensity_arr in place, and the method
            // returns None. After an error partway, elements already written stay changed.
            blocks::add_zero(diff, ops);
        },
        py::arg("min_index_diff"), py::arg("filtered_index_arr"), py::arg("filtered_intensity_arr"),
        py::arg("index_arr"), py::arg("intensity_arr"));

    // ---- DAD blocks
    cls.def(name("get_dad_intensities").c_str(), [](QepFileReaderHandle& self) {
        std::vector<double> values;
        // The decoder fills values and returns whether they were stored as integers; that answer
        // alone decides the element type of the Python list.
        if (with_reader(self, [&values](TaggedReader& r) {
                return blocks::read_dad_intensities(r, values);
            })) {
            // Efficient option 0 keeps the stored integers as ints.
            std::vector<std::int64_t> integers(values.begin(), values.end());
            // A stored 12 was decoded as 12.0 and comes back as the int 12, not as a float.
            return int_list(integers);
        }
        return float_list(values);
    });
    cls.def(
        name("read_dad_spectrum").c_str(),
        [](QepFileReaderHandle& self, const py::object& wavelength_arr) {
            // Converting the wavelengths may run Python code and may fail, so it is finished
            // before the reader is locked.
            const std::vector<double> wavelengths = doubles_of(wavelength_arr);
            return spectrum_points(with_reader(self, [&wavelengths](TaggedReader& r) {
                return blocks::read_dad_spectrum(r, wavelengths);
            }));
        },
        py::arg("wavelength_arr"));

    // ---- multiple-range gathering
    cls.def(
        name("set_xic_info").c_str(),
        [](QepFileReaderHandle&, const py::object& xic_arr, const py::object& mz,
           const py::object& intensity) {
            // Both numbers are converted before the targets are built, so a bad argument raises
            // before any XicInfo is touched.
            const double x = as_double(mz);
            const double y = as_double(intensity);
            XicTargets targets(xic_arr);
            bool all_closed = false;
            // The answer of feed() is kept in a local, because run() returns nothing and still has
            // to file the point after the decoding step.
            targets.run([&](blocks::RangeGatherer& g) { all_closed = g.feed(x, y); });
            return all_closed;
        },
        py::arg("xic_arr"), py::arg("mz"), py::arg("intensity"));
    cls.def(
        name("read_spectrum_for_multiple_xic").c_str(),
        [](QepFileReaderHandle& self, const py::object& xic_arr) {
            XicTargets targets(xic_arr);
            // The lock is taken inside run(), so it has been released by the time flush() handles
            // the XicInfo objects, also when the decoder throws.
            targets.run([&](blocks::RangeGatherer& g) {
                with_reader(self, [&g](TaggedReader& r) { blocks::gather_spectrum(r, g); });
            });
        },
        py::arg("xic_arr"));
    cls.def(
        name("read_dad_spectrum_for_multiple_xic").c_str(),
        [](QepFileReaderHandle& self, const py::object& xic_arr, const py::object& wavelength_arr) {
            XicTargets targets(xic_arr);
            // Read after the targets, so if both arguments are bad, an xic_arr that is not a
            // sequence is reported first. A bad field of an element is held back, and the
            // wavelength error comes before it.
            const std::vector<double> wavelengths = doubles_of(wavelength_arr);
            targets.run([&](blocks::RangeGatherer& g) {
                // Capturing by reference is enough, since the decoder runs to its end within this
                // call, while the wavelengths and the gatherer are alive.
                with_reader(
                    self, [&](TaggedReader& r) { blocks::gather_dad_spectrum(r, wavelengths, g); });
            });
        },
        py::arg("xic_arr"), py::arg("wavelength_arr"));
}

}  // namespace vesk::bindings::reader
