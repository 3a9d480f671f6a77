#pragma once
// What the fuzz targets share: a private folder per process on one of the suite's drives,
// quiet messages and crash reports, and the staged program folder. A target hands its input
// to the reader as the programs do (as bytes, or written to the file the reader opens) and
// keeps nothing between inputs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/ErrorRecord.h"
#include "kernel/Folders.h"
#include "kernel/Messages.h"

namespace vl::fuzz {

// Messages go nowhere; questions are answered `answer` (No unless set).
class QuietMessages : public Messages {
public:
    void ShowMessage(std::string_view, std::string_view, uint32_t) override {}
    bool AskQuestion(std::string_view, std::string_view, uint32_t) override { return answer; }
    bool answer = false;
};

// A crash report is an answer of the reader, not a fault of the target: recorded, then ignored.
class QuietCrashReporter : public CrashReporter {
public:
    void ReportCrash(const ErrorRecord&) override { ++reports; }
    int reports = 0;
};

// The process's own working folder (a new temporary folder, removed at exit).
const std::string& WorkHostFolder();
// The same folder as a Windows-style path ending in "\".
const std::string& WorkFolder();
// The staged program folder (build/dist) as a Windows-style path ending in "\".
std::string ProgramFolder();
// Folders with the work folder as every system folder and the staged program folder.
Folders WorkFolders();

// Writes bytes to a file of the work folder (host path) and returns its host path.
std::string WriteWorkFile(const std::string& name, std::string_view bytes);

inline std::string_view Bytes(const uint8_t* data, size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

} // namespace vl::fuzz
