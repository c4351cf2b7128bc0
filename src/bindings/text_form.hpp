// Text forms of the public classes: pieces joined as the interpreter's str() writes each value
// (None as "None", a float as its shortest round-tripping text).
#pragma once

#include <pybind11/pybind11.h>

namespace vesk::bindings {

namespace py = pybind11;

class TextForm {
  public:
    TextForm& operator<<(const char* literal) {
        pieces_.append(py::str(literal));
        return *this;
    }
    TextForm& operator<<(const py::handle& value) {
        pieces_.append(py::str(value));
        return *this;
    }
    [[nodiscard]] py::str str() const { return py::str("").attr("join")(pieces_); }

  private:
    py::list pieces_;
};

}  // namespace vesk::bindings
