#pragma once
// The folders and event sounds every program of the suite establishes at start-up.
// All folders are Windows-style and end in "\".

#include <string>

namespace vl {

struct Folders {
    std::string AppFolder;       // the program folder, case as reported
    std::string WindowsFolder;   // upper-cased
    std::string SystemFolder;    // upper-cased
    std::string TempFolder;      // upper-cased
};

struct EventSounds {
    std::string NavigatingSound;
    std::string QuestionSound;
    std::string ExclamationSound;
};

} // namespace vl
