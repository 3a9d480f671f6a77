// The main program's windows on one tree, for its peak memory: the real start-up, the scan
// set-up wizard driven as a user would (Safe Search, only the given drive ticked), the scan
// window, the report built and shown, then the end. bench/kernel/vlkernel_vs_vlscan_memory.sh
// runs it under /usr/bin/time -v beside vlscan on the same tree.
//
// Usage: kernel_memory_bench DRIVE_LETTER     (the program folder is this program's own)

#include <QApplication>
#include <QEventLoop>
#include <QRadioButton>
#include <QTreeWidget>
#include <cstdio>
#include <cstring>

#include "controls/Btn.h"
#include "report/ScanReport.h"
#include "scan/frmMain.h"
#include "vlkernel/KernelProgram.h"

int main(int argc, char** argv)
{
    using namespace vl;
    QApplication app(argc, argv);
    if (argc != 2 || std::strlen(argv[1]) != 1) {
        std::fprintf(stderr, "usage: kernel_memory_bench DRIVE_LETTER\n");
        return 2;
    }
    const QString drive = QString::fromLatin1(argv[1]).toUpper() + QLatin1Char(':');
    orlunde::Btn::SetPressDelay(0);

    KernelProgram program;
    if (program.Start("/verified") != StartupOutcome::Ready) return 1;
    KernelWindows& kernelWindows = program.windows;

    scan::frmMain* wizard = kernelWindows.Wizard();
    wizard->Button(2)->DoClick();   // to the clean method: Safe Search
    wizard->Button(2)->DoClick();   // to the drives
    wizard->DriveOptionButton(scan::DriveOption::Selected)->click();
    QTreeWidget* list = wizard->lstDrives();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, list->topLevelItem(i)->text(0) == drive ? Qt::Checked : Qt::Unchecked);
    // A loop of its own: quitting the application would close the report, which asks first.
    int outcome = -1;
    QEventLoop loop;
    QObject::connect(&kernelWindows, &KernelWindows::RunEnded, &loop, [&](int result) {
        outcome = result;
        loop.quit();
    });
    wizard->Button(2)->DoClick();   // "Begin &Scan"
    loop.exec();

    int files = 0;
    const report::ReportTree& tree = kernelWindows.ReportEngine()->Tree();
    for (int32_t i = 1; i <= tree.Count(); ++i)
        if (kernelWindows.ReportEngine()->KindOf(tree.AtPosition(i)) == report::kItemFile) ++files;
    std::printf("%d\n", files);
    std::fflush(stdout);
    // As the program ends: at once, nothing released by hand.
    std::_Exit(outcome == int(scan::ScanRun::Outcome::Completed) ? 0 : 1);
}
