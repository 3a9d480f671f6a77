/*
 * Builds the crash log text: a head section, then groups of "key=value" lines about the fault,
 * folders, result counts, settings, registry and drives. Each group runs inside
 * CrashLogWriter::Group, so an exception thrown inside a group ends only that group; its error
 * number is stored and printed at the end. Pieces missing from the CrashLogSource are replaced by
 * default-built objects or zero counts, so the usual keys still appear.
 */
#include "reports/CrashLog.h"

#include <cmath>
#include <exception>

#include <QDateTime>

#include "kernel/CrashGuard.h"
#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "platform/Drives.h"
#include "reports/UpdaterLink.h"
#include "scan/ScanResults.h"
#include "scanreg/ScanRegistry.h"

namespace vl::reports {
namespace {

std::string Flag(bool value)
{
    // Booleans are written as the words "True" and "False".
    return value ? "True" : "False";
}

std::string Bytes(double value)
{
    // Rounds to the nearest whole byte, for example 1536.6 gives "1537".
    return std::to_string(static_cast<long long>(std::llround(value)));
}

void WriteSettings(CrashLogWriter& log, const CrashLogSource& source)
{
    const KernelSettings defaults;
    // A missing settings object is replaced by a default-constructed KernelSettings, so these
    // lines show the defaults instead of being left out.
    const KernelSettings& s = source.settings ? *source.settings : defaults;
    const EventSounds noSounds;
    const EventSounds& sounds = source.sounds ? *source.sounds : noSounds;
    log.KeyLine("automarkcat=", Flag(s.AutoCategoryMark));
    log.KeyLine("fileamber=", std::to_string(s.FileAmberValue));
    log.KeyLine("filered= ", std::to_string(s.FileRedValue));
    log.KeyLine("hicolor=", std::to_string(s.HiColor));
    log.KeyLine("safeminvalue=", std::to_string(s.SafeMinValue));
    // An empty scanning function counts as not scanning and is never called.
    log.KeyLine("scanning=", Flag(source.scanning && source.scanning()));
    log.KeyLine("scanspeed=", std::to_string(s.ScanSpeed));
    log.KeyLine("showlegend=", Flag(s.ShowLegend));
    log.KeyLine("showstatusbar=", Flag(s.ShowStatusBar));
    log.KeyLine("soundclick=", sounds.NavigatingSound);
    log.KeyLine("soundexclamation=", sounds.ExclamationSound);
    log.KeyLine("soundquestion=", sounds.QuestionSound);
    log.KeyLine("sysbackcolor=", std::to_string(source.backColour));
    // Only the main program writes this key.
    if (source.program == ReportingProgram::Kernel)
        log.KeyLine("sysdefaultcolor=", std::to_string(source.defaultColour));
}

void WriteRegistry(CrashLogWriter& log, const ScanRegistry& registry)
{
    // Categories and scans are separate groups, so a fault while writing categories still lets the
    // scans be written.
    log.Group([&] {
        log.KeyLine("Category's=", std::to_string(registry.Categories.Count()));
        // The registry lists are indexed from 1 to Count inclusive, and the same number prefixes
        // each item's keys.
        for (int i = 1; i <= registry.Categories.Count(); ++i) {
            const Category& category = registry.Categories[i];
            const std::string n = std::to_string(i);
            log.KeyLine(n + "-cattitle=", category.Name);
            log.KeyLine(n + "-catselect=", Flag(category.Selected));
        }
        log.Line("");
    });
    log.Group([&] {
        log.KeyLine("Scans=", std::to_string(registry.Scans.Count()));
        for (int i = 1; i <= registry.Scans.Count(); ++i) {
            const ScanDef& scan = registry.Scans[i];
            const std::string n = std::to_string(i);
            log.KeyLine(n + "-scantitle=", scan.Name);
            log.KeyLine(n + "-scanselect=", Flag(scan.Selected));
            // Scans without MatchUserFolder get only their title and select lines.
            if (!scan.Has(ScanMatch::MatchUserFolder)) continue;
            log.KeyLine(n + "-foldercount=", std::to_string(scan.LocationCount));
            // Locations are written from index 1 on, each under the same "n-dtafolder=" key; the
            // count line comes from LocationCount, not from the vector's size.
            for (size_t k = 1; k < scan.ScanLocations.size(); ++k)
                log.KeyLine(n + "-dtafolder=", scan.ScanLocations[k]);
        }
        log.Line("");
    });
}

void WriteDrives(CrashLogWriter& log)
{
    const auto& drives = platform::Drives::Get().List();
    // Each drive is its own group, so a failing drive query loses only that drive's lines. Drives
    // are numbered from 0, unlike categories and scans.
    for (size_t j = 0; j < drives.size(); ++j) {
        log.Group([&] {
            const std::string n = std::to_string(j);
            // For example, letter 'C' gives the root "C:\".
            const std::string root = std::string(1, drives[j].letter) + ":\\";
            log.KeyLine(n + "-Drive=", DriveListText(drives[j].letter, drives[j].label));
            log.KeyLine(n + "-DriveType=", std::to_string(platform::GetDriveType(root)));
            // DriveSpace with true gives the capacity and with false the free space; both are
            // rounded by Bytes.
            log.KeyLine(n + "-Capacity=", Bytes(DriveSpace(root, true)));
            log.KeyLine(n + "-FreeSpace=", Bytes(DriveSpace(root, false)));
        });
    }
    log.Line("");
}

} // namespace

void CrashLogWriter::Line(std::string_view text)
{
    text_.append(text);
    // Every line ends in CR LF, so Line("") writes an empty line.
    text_.append("\r\n");
}

// Must run inside a catch handler, because it describes std::current_exception(). Only the number
// is kept, and each new fault replaces the one before.
void CrashLogWriter::RecordFault()
{
    ErrorRecord fault;
    DescribeFault(std::current_exception(), fault);
    lastError_ = fault.number;
}

std::string DriveListText(char letter, std::string_view label)
{
    // Only A to Z are lowercased. For example 'C' with label "System" gives "c: [System]", and an
    // empty label gives just "c:".
    std::string text(1, char(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter));
    text += ':';
    if (!label.empty()) text += " [" + std::string(label) + "]";
    return text;
}

void WriteLogHead(CrashLogWriter& log, const CrashLogSource& source)
{
    const bool kernel = source.program == ReportingProgram::Kernel;
    log.Line("<error log>");
    // The launcher writes a fixed name here instead of source.title.
    log.KeyLine("appname=", kernel ? source.title : std::string("VLPRO Booter"));
    log.KeyLine("appversion=", VersionText(source.version));
    log.KeyLine("build=", std::to_string(source.version.revision));
    // Written only by the main program.
    if (kernel) log.Line("releasedate=September 27th, 2005");
    log.KeyLine("file=", source.fileName);
    log.Line("");
}

void WriteLogDetails(CrashLogWriter& log, const CrashLogSource& source, const ErrorRecord& record,
                     std::chrono::system_clock::time_point now)
{
    const bool kernel = source.program == ReportingProgram::Kernel;
    log.Group([&] {
        // The time and date come from `now`, not from reading the clock here. They are converted
        // to local time and formatted in the locale's short forms.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
        log.Line("");
        log.KeyLine("time=", source.locale.toString(local.time(), QLocale::ShortFormat).toStdString());
        log.KeyLine("date=", source.locale.toString(local.date(), QLocale::ShortFormat).toStdString());
        log.Line("");
    });
    log.Group([&] {
        log.KeyLine("error description=", record.description);
        log.KeyLine("error number=", std::to_string(record.number));
        log.KeyLine("error line=", std::to_string(record.line));
        log.KeyLine("error location=", record.location);
        log.KeyLine("var1=", record.value1);
        log.KeyLine("var2=", record.value2);
        log.KeyLine("var3=", record.value3);
        log.Line("");
    });
    log.Group([&] {
        const Folders none;
        const Folders& folders = source.folders ? *source.folders : none;
        log.KeyLine("winversion=", OsVersionText());
        log.KeyLine("windir=", folders.WindowsFolder);
        log.KeyLine("winsys=", folders.SystemFolder);
        log.KeyLine("wintemp=", folders.TempFolder);
        log.Line("");
    });
    log.Group([&] {
        if (kernel) {
            // Without a result store, both counts are written as 0.
            const bool have = source.results != nullptr;
            log.KeyLine("LastProb=", std::to_string(have ? source.results->Found.FoundCount() : 0));
            log.KeyLine("LastList=", std::to_string(have ? source.results->Walk.WalkCount() : 0));
            log.Line("");
        } else {
            // The launcher writes only an empty line in this group.
            log.Line("");
        }
    });
    log.Group([&] {
        WriteSettings(log, source);
        log.Line("");
    });
    if (source.registry) {
        WriteRegistry(log, *source.registry);
    } else {
        log.Line("Category's=0");
        log.Line("");
        log.Line("Scans=0");
        log.Line("");
    }
    if (kernel)
        WriteDrives(log);
    else
        log.Line("");
    // Written outside any group. It holds the last fault recorded anywhere in this log, including
    // faults from the user's answers, or 0 if there was none.
    log.KeyLine("Error during process=", std::to_string(log.LastError()));
}

} // namespace vl::reports
