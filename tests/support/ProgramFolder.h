#pragma once
// A program folder for tests that start the main program: a copy of the staged data files,
// zlib and the registry on a drive C: of the test's own, with the Windows, system and
// temporary folders on it too, so the start-up finds everything it asks the platform for.

#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/TestHome.h"

namespace vl::test {

struct ProgramFolder {
    explicit ProgramFolder(TestHome& home,
                           std::initializer_list<const char*> files = {"vlpro.pak", "zlibvl.so", "vlpro.dat",
                                                                       "vlreg.dat"})
        : drive(home.MakeDrive('C')), host(drive / "program")
    {
        std::filesystem::create_directories(host);
        for (const char* name : files) std::filesystem::copy_file(DistFolder() / name, host / name);
        for (const char* which : {"Windows", "System", "Temp"}) {
            std::string lower = which;
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            home.MapSystemFolder(which, drive / lower);
        }
    }

    // The program folder as the suite names it.
    static constexpr const char* kWindowsPath = "C:\\program\\";

    std::filesystem::path drive;
    std::filesystem::path host;
};

} // namespace vl::test
