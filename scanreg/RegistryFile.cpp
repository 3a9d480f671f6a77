/*
 * Reads and writes the DEL-ended fields of registry records and the fixed headers around them.
 * FieldReader takes fields from the front of a body, and its number reads and the header parser
 * all go through ParseRegistryNumber, throwing RegistryFieldError when a field is not a number
 * within range. Each body parser reads fields in a fixed order that must match, field for field,
 * what the writer of the same record type emits, so a change on one side needs the same change on
 * the other. FieldWriter appends each value followed by DEL and refuses text that already holds
 * one.
 */
#include "scanreg/RegistryFile.h"

#include <charconv>
#include <limits>

#include "platform/Text.h"

namespace vl {

std::string FieldReader::Text()
{
    // Without a closing DEL, find gives npos, substr(0, npos) takes the whole rest and rest_
    // becomes empty; every later read then yields an empty field (Flag false, a number read
    // throws).
    size_t end = rest_.find(kFieldEnd);
    std::string field(rest_.substr(0, end));
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    return field;
}

bool FieldReader::Flag()
{
    // Any text, even "0", counts as true; the writer writes "1" or an empty field.
    return !Text().empty();
}

std::optional<int32_t> ParseRegistryNumber(std::string_view text, int32_t min, int32_t max)
{
    // Blanks are trimmed and a leading "+" dropped because from_chars does not take one: " +42 "
    // becomes "42" and parses to 42, while "12x" fails because from_chars stops before the end.
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // Parsed into 64 bits so the range check below can also refuse values past the 32-bit limits,
    // for example 40000 against the 16-bit bounds.
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return static_cast<int32_t>(value);
}

int16_t FieldReader::Number16()
{
    std::string field = Text();
    auto value = ParseRegistryNumber(field, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
    if (!value) throw RegistryFieldError("16-bit number expected, found \"" + field + "\"");
    return static_cast<int16_t>(*value);
}

int32_t FieldReader::Number32()
{
    std::string field = Text();
    auto value = ParseRegistryNumber(field, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (!value) throw RegistryFieldError("32-bit number expected, found \"" + field + "\"");
    return *value;
}

RecordHeader ParseRecordHeaderFields(std::string_view headerBytes)
{
    // Skips the 4-byte marker; std::min keeps substr in range when fewer bytes are given.
    FieldReader reader(headerBytes.substr(std::min(headerBytes.size(), kRecordMarker.size())));
    RecordHeader header;
    std::string type = reader.Text();
    auto typeValue = ParseRegistryNumber(type, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
    if (!typeValue) throw RegistryFieldError("record type is not a number: \"" + type + "\"");
    header.Type = *typeValue;
    header.Name = reader.Text();
    header.AddAsNew = reader.Flag();
    std::string length = reader.Text();
    // The lower bound of 0 refuses a negative body length here, before the loader compares it with
    // the bytes left.
    auto lengthValue = ParseRegistryNumber(length, 0, std::numeric_limits<int32_t>::max());
    if (!lengthValue) throw RegistryFieldError("record length is not a number: \"" + length + "\"");
    header.BodyLength = *lengthValue;
    return header;
}

void ParseCategoryBody(std::string_view body, Category& target)
{
    FieldReader r(body);
    target.IconName = r.Text();
    target.Description = r.Text();
    target.Details = r.Text();
    target.Selected = r.Flag();
}

void ParseScanBody(std::string_view body, int overrideSlots, ScanDef& target)
{
    FieldReader r(body);
    target.BrowseNote = r.Text();
    target.CategoryIndex = r.Number16();
    target.Reserved1 = r.Number16();
    target.IncludeSubfolders = r.Flag();
    target.NameList = r.Text();
    target.SizeValue = r.Number32();
    target.FolderRegKey = r.Text();
    target.FolderRegRoot = r.Number32();
    target.FolderRegValue = r.Text();
    target.MarkerFile1 = r.Text();
    target.MarkerFile2 = r.Text();
    target.LocationList = r.Text();
    target.FolderSubPath = r.Text();
    target.ContentOffset = r.Number32();
    target.ContentSignature = r.Text();
    target.IconName = r.Text();
    target.ProblemText = r.Text();
    target.SituationText = r.Text();
    target.Reserved2 = r.Number16();
    target.Reserved3 = r.Number16();
    // The list is replaced before the count is read, so a merged entry keeps none of the overrides
    // of an earlier record of its name.
    target.Overrides = FlagList(0, overrideSlots);
    int16_t count = r.Number16();
    // A negative count passes this check and reads no flags.
    if (count > overrideSlots)
        throw RegistryFieldError("Overrides count " + std::to_string(count) + " above OverrideSlots " +
                                 std::to_string(overrideSlots));
    for (int k = 1; k <= count; ++k) target.Overrides.Set(k, r.Flag());
    for (bool& flag : target.MatchFlags) flag = r.Flag();
    target.Selected = r.Flag();
    target.SafetyPercent = r.Number16();
    // This is the field that ScanBody fills with 0.
    r.Number16();   // read and not used
    target.IgnoredChecks = FlagList(IgnoredAdjustment::kFirst, IgnoredAdjustment::kLast);
    for (int k = IgnoredAdjustment::kFirst; k <= IgnoredAdjustment::kLast; ++k) target.IgnoredChecks.Set(k, r.Flag());
    target.Reserved4 = r.Number16();
    target.Reserved5 = r.Number16();
    target.Reserved6 = r.Number16();
}

void ParseSafetyCheckBody(std::string_view body, SafetyCheck& target)
{
    FieldReader r(body);
    target.InfoText = r.Text();
    target.IncludeSubfolders = r.Flag();
    target.FileNameList = r.Text();
    target.LocationList = r.Text();
    target.IconName = r.Text();
    target.ContentList = r.Text();
    target.Percent = r.Number16();
    for (bool& flag : target.MatchFlags) flag = r.Flag();
}

namespace {

class FieldWriter {
public:
    FieldWriter& Text(std::string_view text)
    {
        // A DEL inside the text would end the field early on reading and shift every later field.
        if (text.find(kFieldEnd) != std::string_view::npos)
            throw std::invalid_argument("a field may not hold the DEL character");
        out_.append(text);
        out_ += kFieldEnd;
        return *this;
    }
    FieldWriter& Flag(bool flag) { return Text(flag ? "1" : ""); }
    FieldWriter& Number(long long value) { return Text(std::to_string(value)); }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

} // namespace

std::string RegistryFileHeader(std::string_view version)
{
    std::string header = "VL01";
    header += kRegistrySignature;
    header += std::string(version.substr(0, 2));
    // "VL01" and the signature take 9 bytes and the version up to 2; a one-character version "2"
    // is padded to "20", and the final byte brings the header to kFileHeaderLength (12), whose
    // bytes 4 to 8 and 9 to 10 the loader checks.
    header.resize(11, '0');
    header += '\x1a';
    return header;
}

std::string OverrideSlotsField(int slotCount)
{
    std::string text = std::to_string(slotCount);
    if (text.size() > kOverrideSlotsLength) throw std::length_error("OverrideSlots does not fit in 5 bytes");
    // Right-aligned with spaces, so 120 becomes "  120"; the reader trims these blanks.
    return std::string(kOverrideSlotsLength - text.size(), ' ') + text;
}

std::string RecordHeaderBytes(int type, std::string_view name, bool addAsNew, size_t bodyLength)
{
    std::string header(kRecordMarker);
    header += FieldWriter().Number(type).Text(name).Flag(addAsNew).Number(static_cast<long long>(bodyLength)).Take();
    if (header.size() > kRecordHeaderLength)
        throw std::length_error("record header of \"" + std::string(name) + "\" is longer than 100 bytes");
    // Marker plus fields, padded with spaces to 100 bytes; the header parser reads only up to the
    // fourth DEL.
    header.resize(kRecordHeaderLength, ' ');
    return header;
}

std::string CategoryBody(const Category& c)
{
    return FieldWriter().Text(c.IconName).Text(c.Description).Text(c.Details).Flag(c.Selected).Take();
}

std::string ScanBody(const ScanDef& s, int overrideCount)
{
    FieldWriter w;
    w.Text(s.BrowseNote).Number(s.CategoryIndex).Number(s.Reserved1).Flag(s.IncludeSubfolders).Text(s.NameList);
    w.Number(s.SizeValue).Text(s.FolderRegKey).Number(s.FolderRegRoot).Text(s.FolderRegValue);
    w.Text(s.MarkerFile1).Text(s.MarkerFile2).Text(s.LocationList).Text(s.FolderSubPath);
    w.Number(s.ContentOffset).Text(s.ContentSignature).Text(s.IconName).Text(s.ProblemText).Text(s.SituationText);
    w.Number(s.Reserved2).Number(s.Reserved3);
    // The count is the larger of overrideCount and the highest set index: flags set at 3 and 7
    // with overrideCount 5 give a count of 7, then seven flags, any index past Last written as
    // false.
    int count = overrideCount;
    for (int k = 1; k <= s.Overrides.Last(); ++k)
        if (s.Overrides[k]) count = std::max(count, k);
    w.Number(count);
    for (int k = 1; k <= count; ++k) w.Flag(k <= s.Overrides.Last() && s.Overrides[k]);
    for (bool flag : s.MatchFlags) w.Flag(flag);
    w.Flag(s.Selected).Number(s.SafetyPercent).Number(0);
    for (int k = IgnoredAdjustment::kFirst; k <= IgnoredAdjustment::kLast; ++k) w.Flag(s.IgnoredChecks[k]);
    w.Number(s.Reserved4).Number(s.Reserved5).Number(s.Reserved6);
    return w.Take();
}

std::string SafetyCheckBody(const SafetyCheck& c)
{
    FieldWriter w;
    w.Text(c.InfoText).Flag(c.IncludeSubfolders).Text(c.FileNameList).Text(c.LocationList).Text(c.IconName);
    w.Text(c.ContentList).Number(c.Percent);
    for (bool flag : c.MatchFlags) w.Flag(flag);
    return w.Take();
}

std::string EndRecord()
{
    // Type -1 with an empty name and a zero body length; ReadRecords stops at this header and
    // reads no body.
    return RecordHeaderBytes(RecordEnd, "", false, 0);
}

} // namespace vl
