// Shows one window of the reports for looking at it (under Xvfb, at QT_SCALE_FACTOR 1 and 2).
// Not a test: run by hand, ended by the caller.
//
//   reports_shots bug|feedback        the feedback window in its mode, filled in
//   reports_shots crash N             the crash report's boxes up to the N-th (0 "Program has
//                                     crashed!", 1 the OK message, 2..4 the three questions,
//                                     5 "Email Contact", 6 "Contact Name", 7 "Notification of fix")
//   reports_shots earlier N           the same boxes offered at the start after a fatal signal

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdlib>
#include <fstream>

#include "kernel/Clock.h"
#include "pack/ResourcePack.h"
#include "reports/CrashDialogs.h"
#include "reports/UpdaterLink.h"
#include "reports/frmFeedback.h"
#include "support/ScriptedMessages.h"

using namespace vl;

namespace {

// The boxes before the chosen one are answered at once; the chosen one is shown for real.
class ShotPrompts : public reports::CrashPrompts
{
public:
    explicit ShotPrompts(int shown) : shown_(shown) {}
    bool Ask(std::string_view text, std::string_view title, Icon icon) override
    {
        return index_++ == shown_ ? real_.Ask(text, title, icon) : true;
    }
    void Tell(std::string_view text, std::string_view title) override
    {
        if (index_++ == shown_) real_.Tell(text, title);
    }
    std::string Input(std::string_view prompt, std::string_view title, std::string_view defaultText) override
    {
        return index_++ == shown_ ? real_.Input(prompt, title, defaultText) : std::string("ann@example.org");
    }

private:
    CrashDialogs real_;
    int shown_;
    int index_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("feedback");
    Folders folders{"C:\\app\\", "C:\\WINDOWS\\", "C:\\SYSTEM\\", "C:\\TEMP\\", "C:\\app\\"};
    test::ScriptedMessages messages;
    ResourcePack pack(folders, messages.service, [] {});
    struct NoUpdater : reports::ProcessStarter {
        std::optional<int> Start(const std::string&, const std::vector<std::string>&, const std::string&) override
        {
            return std::nullopt;
        }
        bool Running(int) override { return false; }
        std::string FailureText() const override { return "no updater in this picture"; }
    } starter;
    reports::UpdaterLink link(folders, pack, reports::UpdaterLinkHooks{starter, {}, {}});

    if (what == QLatin1String("crash") || what == QLatin1String("earlier")) {
        ShotPrompts prompts(argc > 2 ? std::atoi(argv[2]) : 0);
        SystemClock clock;
        ErrorRecord record;
        reports::CrashLogSource source;
        source.fileName = "vlkernel";
        reports::CrashReport report(source, reports::CrashReportHooks{prompts, link, clock, {}}, record);
        if (what == QLatin1String("earlier")) {
            const std::string signal = (QDir::tempPath() + QStringLiteral("/reports_shots-signal")).toStdString();
            std::ofstream(signal) << "program=vlkernel\nversion=2.41.13\nsignal=11\nlocation=DirSearch\ntime=0\n";
            report.OfferEarlierCrash(signal);
            return 0;
        }
        ErrorRecord fault;
        fault.location = "ListAddItem";
        report.ReportCrash(fault);
        return 0;
    }
    frmFeedback window(messages.service, link);
    window.Prepare(what == QLatin1String("bug") ? reports::FeedbackKind::Bug : reports::FeedbackKind::Feedback);
    window.txtName->setText(QStringLiteral("Ann"));
    window.txtEmail->setText(QStringLiteral("ann@example.org"));
    window.chkEmail->setChecked(true);
    window.txtSubject->setText(QStringLiteral("The report window"));
    window.txtDetails->setPlainText(QStringLiteral("Sorting by size would help.\nThank you."));
    window.move(40, 40);
    window.show();
    return app.exec();
}
