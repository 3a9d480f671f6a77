// vlkernel: the suite's main program, started by the launcher. The start-up (StartupSequence)
// brings up the report and the scan set-up wizard; from then on the windows drive everything,
// and every orderly end goes through ShutDown.

#include <QApplication>

#include "vlkernel/KernelProgram.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Taken after Qt has removed its own options, so "-platform offscreen /VERIFIED" still
    // starts the program.
    const std::string commandLine = vl::CommandLineText(argc, argv);
    vl::KernelProgram program;
    if (program.Start(commandLine) != vl::StartupOutcome::Ready) return 0;
    return app.exec();
}
