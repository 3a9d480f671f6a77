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
    // Where the files written beside the programs live (platform/DataFolder.h): the program
    // folder when the user may write it, else the user's data folder. Case as reported.
    std::string DataFolder;

    // The data folder is the program folder exactly when the suite may write and replace files
    // there (a build or a per-user install; not a package's folder).
    bool ProgramFolderWritable() const
    {
        if (DataFolder.size() != AppFolder.size()) return false;
        for (size_t i = 0; i < DataFolder.size(); ++i) {
            const char a = DataFolder[i], b = AppFolder[i];
            if ((a >= 'a' && a <= 'z' ? a - 32 : a) != (b >= 'a' && b <= 'z' ? b - 32 : b)) return false;
        }
        return true;
    }
};

struct EventSounds {
    std::string NavigatingSound;
    std::string QuestionSound;
    std::string ExclamationSound;
};

} // namespace vl
