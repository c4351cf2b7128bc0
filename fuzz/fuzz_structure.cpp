// libFuzzer target: read arbitrary bytes as a file skeleton (jump table, conversion options,
// measurement index) and, at every begin marker of a record and in several format versions, as
// every description and condition record. Any failure must surface as a vesk::Error: crashes,
// hangs and sanitizer reports are bugs.
//
// Records are tried at begin markers only: a read anywhere else is refused by its first symbol
// check and teaches the fuzzer nothing, while the failed reads at every offset made each input
// cost thousands of exceptions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "errors.hpp"
#include "format/enums.hpp"
#include "format/tagged_values.hpp"
#include "io/memory_source.hpp"
#include "records/function_description.hpp"
#include "records/internal_acquisition_condition.hpp"
#include "records/internal_spectrum_description.hpp"
#include "records/measurement_description.hpp"
#include "structure/jump_table.hpp"

namespace {

template <typename Record>
void try_read(vesk::format::TaggedReader& reader) {
    try {
        Record record;
        record.read(reader);
    } catch (const vesk::Error&) {
    }
}

// The second byte of the begin markers of the records below (their first byte is 0x80).
bool is_record_begin(std::uint8_t symbol) {
    using vesk::format::VeskSymbol;
    for (const VeskSymbol begin :
         {VeskSymbol::BEGIN_OF_MEASUREMENT_DESCRIPTION, VeskSymbol::BEGIN_OF_FUNCTION_DESCRIPTION,
          VeskSymbol::BEGIN_OF_SPECTRUM_DESCRIPTION, VeskSymbol::BEGIN_OF_ACQUISITION_CONDITION}) {
        if (symbol == static_cast<std::uint8_t>(begin)) {
            return true;
        }
    }
    return false;
}

void read_records_at(vesk::format::TaggedReader& reader, std::int64_t position) {
    using namespace vesk::records;
    reader.set_buffer(position);
    try_read<MeasurementDescription>(reader);
    reader.set_buffer(position);
    try_read<FunctionDescription>(reader);
    reader.set_buffer(position);
    try_read<InternalSpectrumDescription>(reader);
    reader.set_buffer(position);
    try_read<InternalAcquisitionCoreCondition>(reader);
    reader.set_buffer(position);
    try_read<InternalAcquisitionCondition>(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        vesk::format::TaggedReader reader{vesk::io::MemorySource({data, size})};
        try {
            vesk::structure::JumpTable table;
            table.read(reader);
        } catch (const vesk::Error&) {
        }
        for (const auto& [major, minor] : {std::pair{3, 6}, std::pair{3, 2}, std::pair{3, 5}}) {
            reader.set_version(major, minor, 0);
            for (std::size_t p = 0; p + 1 < size; ++p) {
                if (data[p] == 0x80 && is_record_begin(data[p + 1])) {
                    read_records_at(reader, static_cast<std::int64_t>(p));
                }
            }
        }
    } catch (const vesk::Error&) {
    }
    return 0;
}
