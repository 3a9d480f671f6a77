// A program's reporting as vlkernel puts it together: a run that dies of an invalid access
// inside a guarded routine leaves its record, and the next start of the program offers it
// through the crash report's own boxes and hands the log to the updater of the program folder
// (a script here that keeps what it was given).

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <csignal>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ReportsFixture.h"
#include "kernel/CrashGuard.h"
#include "reports/ProgramReports.h"

using namespace vl;
using namespace vl::reports::test;

namespace {

reports::CrashLogSource KernelSource(const Folders& folders)
{
    reports::CrashLogSource source;
    source.fileName = "vlkernel";
    source.version = {2, 41, 13};
    source.folders = &folders;
    return source;
}

struct NoReport : CrashReporter {
    void ReportCrash(const ErrorRecord&) override {}
};

// The first run: the program's handler, then a real invalid access inside "ListAddItem".
int FirstRunDiesInListAddItem(const Folders& folders)
{
    const pid_t child = fork();
    if (child == 0) {
        ErrorRecord record;
        ProgramReports program(KernelSource(folders), {}, record);
        if (!program.InstallSignalRecord()) _exit(90);
        NoReport reporter;
        Guard(reporter, "ListAddItem", [] {
            void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        });
        _exit(91);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

} // namespace

class ProgramReportsTest : public QObject
{
    Q_OBJECT
private slots:
    void aForcedSegvIsOfferedAtTheNextStart()
    {
        ReportsFixture f;
        QCOMPARE(FirstRunDiesInListAddItem(f.folders), SIGSEGV);
        const std::string record = platform::FatalSignalRecordPath("vlkernel");
        QVERIFY(fs::exists(record));

        const fs::path kept = f.home.Root() / "kept.var";
        const fs::path updater = f.app / "quenlo";
        vl::test::TestHome::WriteFile(updater, "#!/bin/sh\ncp feedback.var '" + kept.string() + "'\n");
        fs::permissions(updater, fs::perms::owner_all);

        std::vector<bool> shutDowns;
        ErrorRecord programRecord;
        ProgramReports next(KernelSource(f.folders), [&](bool keepRunning) { shutDowns.push_back(keepRunning); },
                            programRecord);
        std::unique_ptr<ResourcePack> pack;
        next.ConnectWhenReady(f.folders, pack);
        QVERIFY2(!next.Updater(), "nothing to send with before the pack is open");
        pack = std::make_unique<ResourcePack>(f.folders, f.messages.service, [] {});
        QVERIFY(pack->OpenPack("C:\\app\\vlpro.pak"));

        // Every box answered Yes or OK; the inputs get a word each.
        QStringList titles;
        QTimer answer;
        answer.setInterval(5);
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible()) return;
            titles << box->windowTitle();
            if (auto* message = qobject_cast<QMessageBox*>(box)) {
                QAbstractButton* button = message->button(QMessageBox::Yes);
                (button ? button : message->button(QMessageBox::Ok))->click();
            } else if (auto* input = qobject_cast<QInputDialog*>(box)) {
                input->setTextValue(input->windowTitle() == "Email Contact" ? " ann@example.org " : "answer");
                input->accept();
            }
        });
        answer.start();
        QVERIFY(next.OfferEarlierCrash());
        answer.stop();

        QCOMPARE(titles, (QStringList{"Program has crashed!", "Velmora Professional Edition", "Error Location?",
                                      "Session Route", "Additional Information", "Email Contact", "Contact Name",
                                      "Notification of fix"}));
        QVERIFY(shutDowns.empty());   // this start goes on
        QVERIFY(!fs::exists(record));
        QVERIFY(!f.Exists("feedback.var") && !f.Exists("feedback.qnl"));
        const auto variables = updater::ParseVariables(platform::ReadWholeHostFile(kept.string()).value_or(""));
        QVERIFY(variables && variables->size() == 4);
        QCOMPARE(variables->at(0).second, std::string("2.41"));
        QCOMPARE(variables->at(3).second, std::string("1"));
        const std::string& log = variables->at(2).second;
        QVERIFY2(log.find("error number=11\r\nerror line=0\r\nerror location=ListAddItem\r\n") != std::string::npos,
                 log.c_str());
        QVERIFY(log.find("Email=ann@example.org\r\nstrContactName=answer\r\nNotifyFix=Yes\r\n") != std::string::npos);
        QVERIFY(!next.OfferEarlierCrash());   // offered once
    }
};

QTEST_MAIN(ProgramReportsTest)
#include "ProgramReportsTest.moc"
