#pragma once
// The feedback window: a bug or problem report (kind 3) or feedback and suggestions (kind 2).
// It collects the fields and forwards the send button to the engine (reports/Feedback.h).

#include <QDialog>

#include "reports/Feedback.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace orlunde {
class Btn;
}

namespace vl {

class Messages;

class frmFeedback : public QDialog
{
    Q_OBJECT
public:
    frmFeedback(Messages& messages, reports::UpdaterLink& updater, QWidget* owner = nullptr);

    // Caption and kind, then shown modally.
    void SendBug();
    void SendFeedback();
    // Caption and kind without showing (the window's tests show it themselves).
    void Prepare(reports::FeedbackKind kind);

    reports::FeedbackKind Kind() const { return kind_; }
    reports::FeedbackForm Form() const;

    // cmdOkay(0): the checks, the connection question and the hand-over; the window closes
    // once the updater has run.
    void Send();

    QLineEdit* txtName = nullptr;
    QLineEdit* txtEmail = nullptr;
    QCheckBox* chkEmail = nullptr;
    QLineEdit* txtSubject = nullptr;
    QPlainTextEdit* txtDetails = nullptr;
    orlunde::Btn* cmdOkay[2] = {};

private:
    void UpdateEnabled();
    void CentreOnOwner();

    Messages& messages_;
    reports::UpdaterLink& updater_;
    reports::FeedbackKind kind_ = reports::FeedbackKind::Feedback;
};

} // namespace vl
