// libFuzzer target: read arbitrary bytes as a file skeleton (jump table, conversion options,
// measurement index) and, at many offsets and in several format versions, as every description
// and condition record. Any failure must surface as a vesk::Error: crashes, hangs and sanitizer
// reports are bugs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "errors.hpp"
#include "format/tagged_values.hpp"
#include "io/memory_source.hpp"
#include "records/acquisition_conditions.hpp"
#include "records/function_description.hpp"
#include "records/measurement_description.hpp"
#include "records/spectrum_description.hpp"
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

void read_records_at(vesk::format::TaggedReader& reader, std::int64_t position) {
    using namespace vesk::records;
    reader.set_buffer(position);
    try_read<MeasurementDescription>(reader);
    reader.set_buffer(position);
    try_read<FunctionDescription>(reader);
    reader.set_buffer(position);
    try_read<SpectrumDescription>(reader);
    reader.set_buffer(position);
    try_read<AcquisitionCoreCondition>(reader);
    reader.set_buffer(position);
    try_read<AcquisitionCondition>(reader);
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
            for (std::int64_t p = 0; p < reader.stream_length(); p += 7) {
                read_records_at(reader, p);
            }
        }
    } catch (const vesk::Error&) {
    }
    return 0;
}
