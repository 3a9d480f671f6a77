#pragma once
// The byte layout of the scan registry files: a 12-byte file header ("vlreg.dat" adds the
// 5-byte OverrideSlots), then records of a 100-byte header and a body of BodyLength bytes.
// Fields end with DEL (byte 127). The reader parses bodies field by field from the front;
// the writer is what vlregc uses to produce the shipped files.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "scanreg/ScanRegistry.h"

namespace vl {

inline constexpr char kFieldEnd = 127;
inline constexpr size_t kFileHeaderLength = 12;
inline constexpr size_t kOverrideSlotsLength = 5;
inline constexpr size_t kRecordHeaderLength = 100;
inline constexpr std::string_view kRegistrySignature = "VLREG";
inline constexpr std::string_view kRecordMarker = "#RH#";

enum RecordType : int {
    RecordEnd = -1,
    RecordIcon = 0,
    RecordScan = 1,
    RecordCategory = 2,
    RecordSafetyCheck = 3,
};

// A body (or header) that does not hold what its layout asks for: a number field that is
// empty, not a number or too large, or an Overrides count above OverrideSlots.
class RegistryFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes the fields of a body from its front. A field without a closing DEL is the whole rest.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : rest_(bytes) {}
    std::string Text();
    bool Flag();               // empty: false; anything else: true
    int16_t Number16();        // throws RegistryFieldError
    int32_t Number32();        // throws RegistryFieldError
    std::string_view Rest() const { return rest_; }

private:
    std::string_view rest_;
};

// Decimal text with blanks around it, within the range of the width; no value otherwise.
std::optional<int32_t> ParseRegistryNumber(std::string_view text, int32_t min, int32_t max);

struct RecordHeader {
    int Type = RecordEnd;
    std::string Name;
    bool AddAsNew = false;
    int32_t BodyLength = 0;
};

// The fields after the marker of a 100-byte record header. Throws RegistryFieldError when
// the type or length is not a number (or the length is negative).
RecordHeader ParseRecordHeaderFields(std::string_view headerBytes);

// Body parsers: every field of the body replaces the entry's value; Name and AddAsNew stay.
// Throw RegistryFieldError on a bad number or an Overrides count above overrideSlots.
void ParseCategoryBody(std::string_view body, Category& target);
void ParseScanBody(std::string_view body, int overrideSlots, ScanDef& target);
void ParseSafetyCheckBody(std::string_view body, SafetyCheck& target);

// Writing. The version is two characters; "vlreg.dat" takes OverrideSlots after the header.
std::string RegistryFileHeader(std::string_view version = "20");
std::string OverrideSlotsField(int slotCount);
// Throws std::length_error when the fields do not fit in 100 bytes.
std::string RecordHeaderBytes(int type, std::string_view name, bool addAsNew, size_t bodyLength);
std::string CategoryBody(const Category& category);
// Writes Overrides(1) to the last set index (or overrideCount when larger).
std::string ScanBody(const ScanDef& scan, int overrideCount = 0);
std::string SafetyCheckBody(const SafetyCheck& check);
std::string EndRecord();

} // namespace vl
