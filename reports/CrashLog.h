#pragma once
// The text of a crash report: the program, the fault, the machine, the settings and the scan
// configuration, one "key=value" line after another with CR LF ends. The main program and the
// launcher write the same log with a few lines left out by the launcher.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <QLocale>

#include "kernel/ErrorRecord.h"
#include "kernel/Folders.h"
#include "kernel/Messages.h"
#include "platform/VersionNote.h"

namespace vl {
class ScanRegistry;
struct KernelSettings;
namespace scan {
struct ScanResults;
}
} // namespace vl

namespace vl::reports {

enum class ReportingProgram { Kernel, Launcher };

// Colour values as the settings store keeps them: system-colour references have the top bit set.
inline constexpr int32_t kButtonFaceColour = static_cast<int32_t>(0x8000000Fu);
inline constexpr int32_t kWindowTextColour = static_cast<int32_t>(0x80000008u);

// What the log is made of. The program fills it once its objects exist; a missing piece
// leaves its lines with empty or zero values.
struct CrashLogSource {
    ReportingProgram program = ReportingProgram::Kernel;
    std::string title = std::string(kProgramTitle); // the program's title (its boxes, "appname=")
    std::string fileName;                           // the executable's name without extension
    platform::FileVersion version;
    const Folders* folders = nullptr;
    const EventSounds* sounds = nullptr;
    const KernelSettings* settings = nullptr;
    const ScanRegistry* registry = nullptr;
    const scan::ScanResults* results = nullptr; // the main program's result store
    std::function<bool()> scanning;             // a scan is running now; empty: never
    int32_t backColour = kButtonFaceColour;     // "sysbackcolor="
    int32_t defaultColour = kWindowTextColour;  // "sysdefaultcolor=" (main program only)
    QLocale locale = QLocale::system();         // the short time and date forms
};

// Appends lines to the log. Every group of lines is written on its own: a fault inside one
// is recorded as the last error of the log and the next group goes on.
class CrashLogWriter
{
public:
    void Line(std::string_view text);
    void KeyLine(std::string_view key, std::string_view value) { Line(std::string(key) + std::string(value)); }
    template <class Lines> void Group(Lines&& lines)
    {
        try {
            lines();
        } catch (...) {
            RecordFault();
        }
    }
    void RecordFault();
    int LastError() const { return lastError_; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    int lastError_ = 0;
};

// "<error log>" and the lines about the program, up to the empty line after "file=".
void WriteLogHead(CrashLogWriter& log, const CrashLogSource& source);

// The lines after the user's answers: time, the fault, the machine, the result store, the
// settings, the categories and scans, the drives and "Error during process=".
void WriteLogDetails(CrashLogWriter& log, const CrashLogSource& source, const ErrorRecord& record,
                     std::chrono::system_clock::time_point now);

// A drive of the system's list as a drive list shows it: "c:" and the volume label in brackets.
std::string DriveListText(char letter, std::string_view label);

} // namespace vl::reports
