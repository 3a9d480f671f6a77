#pragma once
// The kind of a drive as the scan run and the report show it.

#include <string>
#include <string_view>

namespace vl::scan {

// "Local disk", "CD-ROM disc", "3½ inch High Density removable disk", ... for a root such as
// "C:\" (its first letter selects the drive).
std::string DriveType(std::string_view sDrive);

// The size text of a removable disk from its total capacity in bytes ("Unknown type of" when
// the capacity is none of the floppy sizes).
std::string FloppySizeText(double capacityBytes);

} // namespace vl::scan
