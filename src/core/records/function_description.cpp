#include "records/function_description.hpp"

#include "format/enums.hpp"
#include "records/record_grammar.hpp"

namespace vesk::records {

namespace {

using format::VeskSymbol;

// A stored count followed by that many condition records. The count is not trusted for an
// allocation: a count beyond the data ends at the first record that is not there.
template <typename Condition>
std::vector<std::shared_ptr<Condition>> read_condition_list(format::TaggedReader& reader) {
    const std::int32_t count = reader.read_int32();
    std::vector<std::shared_ptr<Condition>> list;
    for (std::int32_t i = 0; i < count; ++i) {
        auto condition = std::make_shared<Condition>();
        condition->read(reader);
        list.push_back(std::move(condition));
    }
    return list;
}

// Python list indexing: negative indices count from the end; anything else out of range is an
// IndexError.
std::size_t list_index(std::int64_t k, std::size_t length) {
    const auto n = static_cast<std::int64_t>(length);
    if (k < -n || k >= n) {
        throw IndexError(IndexKind::kListItem);
    }
    return static_cast<std::size_t>(k < 0 ? n + k : k);
}

}  // namespace

void QualDescription::read(format::TaggedReader& reader) {
    read_properties(reader, [&](std::int64_t id) {
        switch (id) {
            case 1:
                wavelength_arr = reader.read_single_array();
                return true;
            case 2:
                detector_type = read_enum(reader, format::kDetectorTypes);
                return true;
            case 3:
                unique_acquisition_core_condition_list =
                    read_condition_list<InternalAcquisitionCoreCondition>(reader);
                return true;
            case 4:
                unique_acquisition_condition_list =
                    read_condition_list<InternalAcquisitionCondition>(reader);
                return true;
            case 55:
                supplemental_properties.add_from_string(reader.read_string());
                return true;
            default:
                return false;
        }
    });
    if (unique_acquisition_core_condition_list && unique_acquisition_condition_list) {
        const auto& cores = *unique_acquisition_core_condition_list;
        for (const auto& condition : *unique_acquisition_condition_list) {
            const std::size_t k =
                list_index(condition->internal_acquisition_core_condition_index, cores.size());
            condition->internal_acquisition_core_condition = cores[k];
            condition->linked_core_index = k;
        }
    }
}

void QuanDescription::read(format::TaggedReader& reader) {
    const FormatVersion version = reader_version(reader);
    if (version.major == 3 && version.minor <= 5) {
        (void)reader.read_bool();
    }
    read_properties(reader, [&](std::int64_t id) {
        switch (id) {
            case 1:
                collision_energy = reader.read_double();
                return true;
            case 2:
                compound_name = reader.read_string();
                return true;
            case 3:
                q1 = reader.read_double();
                return true;
            case 4:
                q3 = reader.read_double();
                return true;
            case 5:
                estimated_retention_time = reader.read_double();
                return true;
            case 6:
                extract_value = reader.read_double();
                return true;
            case 7:
                extract_tolerance = reader.read_double();
                return true;
            case 8:
                quan_analysis_type = read_enum(reader, format::kQuanAnalysisTypes);
                return true;
            case 9:
                compound_type = read_enum(reader, format::kCompoundTypes);
                return true;
            case 10:
                detector_type = read_enum(reader, format::kDetectorTypes);
                return true;
            case 11:
                polarity_type = read_enum(reader, format::kPolarityTypes);
                return true;
            case 12:
                concentration = reader.read_double();
                return true;
            case 13:
                is_quan_transition = reader.read_bool();
                return true;
            case 55:
                supplemental_properties.add_from_string(reader.read_string());
                return true;
            default:
                return false;
        }
    });
    if (is_quan_transition) {
        supplemental_properties.set("IsQuanTransition", *is_quan_transition ? "True" : "False");
    }
}

void FunctionDescription::read(format::TaggedReader& reader) {
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_FUNCTION_DESCRIPTION);
    is_qual = reader.read_bool();
    if (*is_qual) {
        qual_description = std::make_shared<QualDescription>();
        qual_description->read(reader);
    } else {
        quan_description = std::make_shared<QuanDescription>();
        quan_description->read(reader);
    }
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_FUNCTION_DESCRIPTION);
}

}  // namespace vesk::records
