/*
 * Builds the feedback window and passes its Send button on to SendFeedback. Form reads the fields
 * into a FeedbackForm, and Send acts on the result: it focuses the missing field, stays open, or
 * closes on Sent. SendBug and SendFeedback set the kind and caption, centre the window on its
 * owner and run it modally. UpdateEnabled keeps the contact box usable only with an address, and
 * Send usable only with details.
 */
#include "reports/frmFeedback.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "controls/Btn.h"
#include "controls/Canvas.h"

namespace vl {
namespace {

// The send button's picture: a letter, drawn for the button's 16-pixel picture slot.
QImage LetterPicture()
{
    // A 16 by 14 transparent canvas with a filled envelope and a V-shaped flap line.
    QImage picture(16, 14, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), 1.2));
    p.setBrush(QColor(40, 60, 130));
    // The half-pixel offsets centre the 1.2-pixel white pen on whole pixel columns and rows.
    p.drawRect(QRectF(1.5, 2.5, 13, 9));
    p.drawPolyline(QPolygonF({QPointF(1.5, 2.5), QPointF(8, 8), QPointF(14.5, 2.5)}));
    return picture;
}

QLabel* Caption(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// Customize with only the title hint gives a title bar without the close and size buttons; the
// fixed-size hint matches the fixed layout below.
frmFeedback::frmFeedback(Messages& messages, reports::UpdaterLink& updater, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      messages_(messages), updater_(updater)
{
    setFont(orlunde::ControlFont());

    txtName = new QLineEdit;
    txtEmail = new QLineEdit;
    chkEmail = new QCheckBox(tr("Please contact me by email in regards to this"));
    auto* about = new QGroupBox(tr("About You (Optional)"));
    auto* aboutGrid = new QGridLayout(about);
    aboutGrid->addWidget(Caption(tr("Name:"), txtName), 0, 0);
    aboutGrid->addWidget(txtName, 0, 1);
    aboutGrid->addWidget(Caption(tr("Email:"), txtEmail), 1, 0);
    aboutGrid->addWidget(txtEmail, 1, 1);
    aboutGrid->addWidget(chkEmail, 2, 1);

    txtSubject = new QLineEdit;
    txtDetails = new QPlainTextEdit;
    txtDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the box instead of inserting a tab character.
    txtDetails->setTabChangesFocus(true);
    txtDetails->setFixedHeight(150);
    auto* details = new QGroupBox(tr("Details"));
    auto* detailsGrid = new QGridLayout(details);
    detailsGrid->addWidget(Caption(tr("Subject:"), txtSubject), 0, 0);
    detailsGrid->addWidget(txtSubject, 0, 1);
    detailsGrid->addWidget(txtDetails, 1, 0, 1, 2);

    cmdOkay[0] = new orlunde::Btn;
    cmdOkay[0]->SetCaption(tr("&Send"));
    cmdOkay[0]->SetPicture(LetterPicture());
    cmdOkay[1] = new orlunde::Btn;
    cmdOkay[1]->SetCaption(tr("&Cancel"));
    connect(cmdOkay[0], &orlunde::Btn::Click, this, [this] { Send(); });
    connect(cmdOkay[1], &orlunde::Btn::Click, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOkay[0]);
    buttons->addWidget(cmdOkay[1]);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addWidget(details);
    layout->addLayout(buttons);
    // The window takes its layout's size and cannot be resized; the minimum width below still
    // applies.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(360);

    connect(txtEmail, &QLineEdit::textChanged, this, [this] { UpdateEnabled(); });
    connect(txtDetails, &QPlainTextEdit::textChanged, this, [this] { UpdateEnabled(); });
    // Run once now so Send and the contact box start disabled on empty fields.
    UpdateEnabled();
    // Gives the window a caption before SendBug or SendFeedback picks the kind.
    Prepare(reports::FeedbackKind::Feedback);
}

void frmFeedback::Prepare(reports::FeedbackKind kind)
{
    kind_ = kind;
    setWindowTitle(QString::fromStdString(std::string(reports::FeedbackCaption(kind))));
}

void frmFeedback::SendBug()
{
    Prepare(reports::FeedbackKind::Bug);
    CentreOnOwner();
    // The fields are not cleared here, so text from an earlier opening is still there.
    exec();
}

void frmFeedback::SendFeedback()
{
    Prepare(reports::FeedbackKind::Feedback);
    CentreOnOwner();
    exec();
}

reports::FeedbackForm frmFeedback::Form() const
{
    reports::FeedbackForm form;
    form.name = txtName->text().toStdString();
    form.email = txtEmail->text().toStdString();
    // A tick left on after the address was cleared is ignored, because the box is then disabled.
    form.contact = chkEmail->isEnabled() && chkEmail->isChecked();
    form.subject = txtSubject->text().toStdString();
    // The details travel with CR LF line ends, as every text of the suite.
    form.details = txtDetails->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
    return form;
}

void frmFeedback::Send()
{
    // The form is read afresh on each press, so edits after a failed send are picked up.
    const reports::SendResult result = reports::SendFeedback(Form(), kind_, messages_, updater_);
    using Outcome = reports::SendResult::Outcome;
    switch (result.outcome) {
    case Outcome::Incomplete:
        switch (result.focus) {
        case reports::FeedbackField::Subject: txtSubject->setFocus(); break;
        case reports::FeedbackField::Name: txtName->setFocus(); break;
        case reports::FeedbackField::Details: txtDetails->setFocus(); break;
        case reports::FeedbackField::None: break;
        }
        break;
    case Outcome::Declined:
    // Its message was already shown by SendFeedback; the window stays open with everything the
    // user wrote.
    case Outcome::NotSent: break;
    case Outcome::Sent: accept(); break;
    }
}

void frmFeedback::UpdateEnabled()
{
    // An address of spaces alone disables the box.
    chkEmail->setEnabled(reports::HasText(txtEmail->text().toStdString()));
    // Send stays disabled until the details hold text; SendFeedback still checks the subject and
    // the name itself.
    cmdOkay[0]->SetEnabled(reports::HasText(txtDetails->toPlainText().toStdString()));
}

void frmFeedback::CentreOnOwner()
{
    // The size is settled first so width and height are final before the position is worked out.
    adjustSize();
    const QWidget* owner = parentWidget();
    if (!owner) return;
    const QRect frame = owner->frameGeometry();
    // For example, an owner frame centred at (500, 400) and a 360 by 300 window move the window's
    // corner to (320, 250).
    move(frame.center() - QPoint(width() / 2, height() / 2));
}

} // namespace vl
