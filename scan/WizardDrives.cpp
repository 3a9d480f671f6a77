/*
 * Builds the wizard's drive rows and the data behind each one. Build walks the system drive list
 * once and keeps rows_ and drives_ parallel by index. Each drive gets a lower-case key, its kind
 * and an icon; fixed and remote drives also get their size columns. The drive options rewrite the
 * ticks from each drive's kind, and a clicked row of another kind has its columns read then.
 * ChooseDriveIcon carries lastIndex from drive to drive, so a kind with no picture of its own
 * reuses the previous drive's index.
 */
#include "scan/WizardDrives.h"

#include <cmath>
#include <cstdlib>

#include "kernel/Helpers.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace vl::scan {
namespace {

// The system icon set's pictures of the drive kinds.
int SystemIconIndex(unsigned kind, int lastIndex)
{
    switch (kind) {
    case platform::DRIVE_REMOVABLE: return 6;
    case platform::DRIVE_FIXED: return 8;
    case platform::DRIVE_REMOTE: return 9;
    case platform::DRIVE_CDROM: return 11;
    case platform::DRIVE_RAMDISK: return 7;
    // Unknown kinds return lastIndex unchanged, which is the previous drive's index, or 0 for the
    // first drive.
    default: return lastIndex;
    }
}

bool FixedOrRemote(unsigned kind)
{
    return kind == platform::DRIVE_FIXED || kind == platform::DRIVE_REMOTE;
}

} // namespace

void ChooseDriveIcon(WizardDrive& drive, char letter, const std::string& systemFolder, int& lastIndex)
{
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\DriveIcons\\" +
                            std::string(1, ToUpperAscii(letter)) + "\\DefaultIcon";
    // Only a text value of the form "file,index" is used. A numeric value, a text without a comma,
    // or a file that does not exist falls through to the system icon.
    if (auto value = ReadRegistryValue(platform::HKEY_LOCAL_MACHINE, key, ""); value && !value->isNumber) {
        const size_t comma = value->text.find(',');
        if (comma != std::string::npos) {
            const std::string file = value->text.substr(0, comma);
            if (PathExists(file)) {
                drive.iconFile = file;
                // atoi reads the digits after the comma and gives 0 when none parse.
                drive.iconIndex = std::atoi(value->text.c_str() + comma + 1);
                return;
            }
        }
    }
    // lastIndex is updated before use, so the next drive of an unknown kind inherits this index.
    lastIndex = SystemIconIndex(drive.tag, lastIndex);
    drive.iconFile = WithTrailingBackslash(systemFolder) + "shell32.dll";
    drive.iconIndex = lastIndex;
}

void WizardDrives::FillColumns(WizardDrive& drive, const std::string& root)
{
    drive.filled = true;
    // The columns are cleared first so that a refill never keeps old values. filled is set even
    // when the root cannot be listed.
    drive.capacity = drive.available = drive.usedPercent = "";
    std::vector<platform::FileEntry> entries;
    // The listing only tests that the root can be read. When it cannot, Capacity shows "N/A" and
    // the other two columns stay empty.
    if (!platform::ListFolder(root, entries)) {
        drive.capacity = "N/A";
        return;
    }
    const double capacity = DriveSpace(root, true);
    const double free = DriveSpace(root, false);
    drive.capacity = SizeText(uint64_t(std::max(capacity, 0.0)), false);
    drive.available = free > 0 ? SizeText(uint64_t(free), false) : "None";
    drive.usedPercent =
        capacity > 0 ? std::to_string(int64_t(std::floor((capacity - free) / (capacity / 100)))) + "%" : "N/A";
}

void WizardDrives::Build(const std::string& systemFolder)
{
    rows_.clear();
    drives_.clear();
    int lastIndex = 0;
    for (const platform::Drive& d : platform::Drives::Get().List()) {
        const std::string root = std::string(1, d.letter) + ":\\";
        WizardDrive drive;
        drive.key = std::string(1, ToLowerAscii(d.letter));
        drive.tag = platform::GetDriveType(root);
        ChooseDriveIcon(drive, d.letter, systemFolder, lastIndex);
        if (FixedOrRemote(drive.tag)) FillColumns(drive, root);
        rows_.push_back(DriveRow{std::string(1, ToUpperAscii(d.letter)) + ":", false});
        drives_.push_back(std::move(drive));
    }
}

void WizardDrives::OptionClicked(DriveOption option)
{
    // Selected changes no tick.
    if (option == DriveOption::Selected) return;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const unsigned kind = drives_[i].tag;
        rows_[i].ticked = kind == platform::DRIVE_FIXED ||
                          (option == DriveOption::LocalAndNetwork && kind == platform::DRIVE_REMOTE);
    }
}

DriveOption WizardDrives::RowClicked(size_t row)
{
    WizardDrive& drive = drives_.at(row);
    // Fixed and remote drives were filled by Build. Other kinds are read here, again on every
    // click.
    if (!FixedOrRemote(drive.tag)) FillColumns(drive, rows_[row].text + "\\");
    return DriveOption::Selected;
}

} // namespace vl::scan
