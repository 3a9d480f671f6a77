/*
 * Turns the platform's drive type into display text; a removable drive is named by matching its
 * capacity exactly against a table of floppy formats.
 */
#include "scan/DriveType.h"

#include "kernel/Helpers.h"
#include "platform/Drives.h"

namespace vl::scan {

std::string FloppySizeText(double capacityBytes)
{
    // Usable capacities of the formatted disks (clusters times cluster size).
    struct Size {
        double bytes;
        const char* text;
    };
    static constexpr Size kSizes[] = {
        {1457664, "3\u00BD inch High Density"},
        {730112, "3\u00BD inch Double Density"},
        {1213952, "5\u00BC inch High Density"},
        {362496, "5\u00BC inch Double Density"},
        {179712, "5\u00BC inch Low Density"},
    };
    // Compared with ==, so a capacity one byte off every entry gives "Unknown type of"; these
    // whole numbers are exact in a double.
    for (const Size& s : kSizes)
        if (capacityBytes == s.bytes) return s.text;
    return "Unknown type of";
}

std::string DriveType(std::string_view sDrive)
{
    switch (platform::GetDriveType(sDrive)) {
    case platform::DRIVE_NO_ROOT_DIR: return "Not Found";
    // Only removable drives are described by their size, using DriveSpace with its second argument
    // true; any type code not listed gives "Unknown".
    case platform::DRIVE_REMOVABLE: return FloppySizeText(DriveSpace(sDrive, true)) + " removable disk";
    case platform::DRIVE_FIXED: return "Local disk";
    case platform::DRIVE_REMOTE: return "Remote disk";
    case platform::DRIVE_CDROM: return "CD-ROM disc";
    case platform::DRIVE_RAMDISK: return "Ram disk";
    case platform::DRIVE_FOLDER: return "Folder";
    default: return "Unknown";
    }
}

} // namespace vl::scan
