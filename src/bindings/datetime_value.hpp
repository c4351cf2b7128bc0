// The interpreter's datetime of a stored tick count, made in C++ by every module that reads
// one (the reader's own __read_datetime and the measurement's date-time alike).
#pragma once

#include <pybind11/pybind11.h>
// The header's own PyDateTimeAPI variable goes unused: the API is taken from datetime_api().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-variable"
// clang-format off
#include <datetime.h>
// clang-format on
#pragma GCC diagnostic pop

#include <cstdint>

#include "bindings/py_objects.hpp"
#include "format/datetime.hpp"

namespace vesk::bindings {

namespace py = pybind11;

// The datetime module's C API, imported on first use. (The PyDateTimeAPI of <datetime.h> is a
// variable of each source file, set only where PyDateTime_IMPORT runs, so an inline function
// shared by several files cannot rely on it.)
inline const PyDateTime_CAPI& datetime_api() {
    static const PyDateTime_CAPI* api = nullptr;
    if (api == nullptr) {
        api = static_cast<const PyDateTime_CAPI*>(PyCapsule_Import(PyDateTime_CAPSULE_NAME, 0));
        if (api == nullptr) {
            throw py::error_already_set();
        }
    }
    return *api;
}

// Naive, or with a new local-zone object when the ticks ask for it; the clock fields stay the
// UTC ones either way. The zone comes from the reader module's `tzlocal`, looked up at each
// call through Python so that whoever replaces that attribute is heard.
inline py::object datetime_object(const format::DateTimeFields& f) {
    py::object zone = py::none();
    if (f.local_zone) {
        zone = py::module_::import("vesk_data_access._internal._reader").attr("tzlocal")();
    }
    const PyDateTime_CAPI& api = datetime_api();
    return checked(api.DateTime_FromDateAndTime(static_cast<int>(f.year), f.month, f.day, f.hour,
                                                f.minute, f.second, f.microsecond, zone.ptr(),
                                                api.DateTimeType));
}

inline py::object datetime_object(std::uint64_t ticks) {
    return datetime_object(format::datetime_from_ticks(ticks));
}

}  // namespace vesk::bindings
