/*
 * Runs the program's modal message and question dialog. The constructor builds every control once.
 * ProvokeDlg then picks which controls show for a message (Flag 1) or a question, places them
 * through ComputeMsgBoxLayout, centres the window, shows it and raises Wait. ButtonPressed is the
 * one place that records Reply and the skip choice, clears Wait and ends the dialog. closeEvent
 * refuses to close while Wait holds. MsgBoxPresenter makes one dialog per request and sets msgTag
 * before ProvokeDlg. It then runs events until Wait clears or the dialog disappears, reads the
 * answer and deletes the dialog.
 */
#include "kernel/frmMsgBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "kernel/EmbossedLabel.h"

namespace vl {

namespace {

// Every horizontal position is taken from this width. For example, the lone Okay button of width
// 75 goes at (324 - 75) / 2 = 124.
constexpr int kClientWidth = 324;
constexpr int kTextLeft = 60;
constexpr int kTextTop = 16;
constexpr int kSkipLeft = 14;   // under the icon, so the longer caption fits

// Draws a 32 by 32 yellow warning triangle with a black bar and dot on a transparent background;
// it is shown for messages.
QPixmap ExclamationIcon()
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(16, 2);
    triangle.lineTo(30.5, 29);
    triangle.lineTo(1.5, 29);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(120, 84, 0), 1.5));
    p.setBrush(QColor(255, 204, 0));
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(14.2, 10, 3.6, 11), 1.5, 1.5);
    p.drawEllipse(QRectF(14, 23, 4, 4));
    return QPixmap::fromImage(img);
}

// Draws a 32 by 32 shaded blue disc with a white question mark; it is shown for questions.
QPixmap QuestionIcon()
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient body(QPointF(12, 10), 18);
    body.setColorAt(0, QColor(110, 170, 255));
    body.setColorAt(1, QColor(20, 70, 170));
    p.setPen(QPen(QColor(10, 40, 110), 1.2));
    p.setBrush(body);
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    QFont font = orlunde::ControlFont(true);
    font.setPixelSize(22);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
    return QPixmap::fromImage(img);
}

} // namespace

// Stacks the rows downward from the bottom of the text label. With labelTop 16, labelHeight 40 and
// buttonHeight 23 and no tag: buttonTop is 81, the lowest bottom is 104 and outerHeight is 149.
// With a tag and skipHeight 13: separatorTop is 105, skipTop is 119, skipCaptionTop is 124 and
// outerHeight is 177. In that case the skip row, not the buttons, sets the bottom.
MsgBoxLayout ComputeMsgBoxLayout(int labelTop, int labelHeight, bool withTag, int buttonHeight, int skipHeight)
{
    MsgBoxLayout layout;
    layout.buttonTop = labelTop + labelHeight + 25;
    int lowestBottom = layout.buttonTop + buttonHeight;
    if (withTag) {
        layout.separatorTop = layout.buttonTop + 24;
        layout.skipTop = layout.buttonTop + 38;
        layout.skipCaptionTop = layout.skipTop + 5;
        lowestBottom = layout.skipTop + skipHeight;
    }
    // The 45 pixels include kTitleAndBorders (30), so the client area keeps 15 pixels below its
    // lowest control.
    layout.outerHeight = lowestBottom + 45;
    return layout;
}

frmMsgBox::frmMsgBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setFont(orlunde::ControlFont());
    setFocusPolicy(Qt::StrongFocus);
    setFixedWidth(kClientWidth);

    // Both icons share one spot; ProvokeDlg shows exactly one of them.
    icons_[0] = new QLabel(this);
    icons_[0]->setPixmap(ExclamationIcon());
    icons_[1] = new QLabel(this);
    icons_[1]->setPixmap(QuestionIcon());
    for (QLabel* icon : icons_) icon->setGeometry(14, 14, 32, 32);

    message_ = new EmbossedLabel(QColor(0, 0, 0), QColor(255, 255, 255), Qt::AlignLeft | Qt::AlignTop, this);
    message_->move(kTextLeft, kTextTop);
    message_->SetWrapWidth(kTextWidth);

    // The index order matters: ButtonPressed treats only index 0 as a yes, and keyReleaseEvent
    // presses index 2. Each lambda captures its own i by value.
    const char* captions[] = {"&Yes", "&No", "&Okay"};
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new orlunde::Btn(this);
        buttons_[i]->SetCaption(QString::fromLatin1(captions[i]));
        connect(buttons_[i], &orlunde::Btn::Click, this, [this, i] { ButtonPressed(i); });
    }

    // The separator, skip toggle and caption always exist, but they are shown only when msgTag is
    // not 0.
    separator_ = new QFrame(this);
    separator_->setFrameShape(QFrame::HLine);
    separator_->setFrameShadow(QFrame::Sunken);
    btnSkip_ = new orlunde::Btn(this);
    btnSkip_->SetButtonStyle(orlunde::Btn::ButtonStyles::CheckBox);
    skipCaption_ = new EmbossedLabel(QColor(0, 0, 0), QColor(255, 255, 255), Qt::AlignLeft | Qt::AlignTop, this);
}

// Callers set msgTag first, because it decides whether the skip row appears.
void frmMsgBox::ProvokeDlg(int Flag, const QString& Msg, const QString& Title)
{
    flag_ = Flag;
    // Any Flag other than 1 is treated as a question.
    const bool message = Flag == 1;
    const bool withTag = msgTag != 0;
    if (withTag) {
        skipCaption_->setText(message ? QStringLiteral("Do not show this message again.")
                                      : QStringLiteral("Automatically assume Yes to this question."));
        skipCaption_->adjustSize();
        // The caption is sized from the dialog font's metrics: the text's advance plus 2 pixels,
        // and the line height plus 1.
        skipCaption_->resize(QFontMetrics(font()).horizontalAdvance(skipCaption_->text()) + 2,
                             QFontMetrics(font()).height() + 1);
    }
    separator_->setVisible(withTag);
    // The box draws no caption of its own: a reader names it by the text beside it.
    btnSkip_->setAccessibleName(skipCaption_->text());
    btnSkip_->setVisible(withTag);
    skipCaption_->setVisible(withTag);

    Wait = true;
    message_->setText(Msg);
    // A blank or whitespace-only title becomes the program title plus " Message" or " Question".
    const QString title = Title.trimmed().isEmpty()
                              ? QString::fromStdString(std::string(kProgramTitle)) + (message ? " Message" : " Question")
                              : Title;
    setWindowTitle(title);

    buttons_[0]->setVisible(!message);
    buttons_[1]->setVisible(!message);
    buttons_[2]->setVisible(message);
    icons_[0]->setVisible(message);
    icons_[1]->setVisible(!message);

    // Uses the label's height after the new text is set.
    const MsgBoxLayout layout = ComputeMsgBoxLayout(message_->y(), message_->height(), withTag,
                                                    buttons_[0]->height(), btnSkip_->height());
    const int buttonWidth = buttons_[0]->width();
    // Yes and No sit 4 pixels either side of the centre at 162. With width 75, Yes goes at 83 and
    // No at 166.
    buttons_[0]->move(kClientWidth / 2 - buttonWidth - 4, layout.buttonTop);
    buttons_[1]->move(kClientWidth / 2 + 4, layout.buttonTop);
    buttons_[2]->move((kClientWidth - buttonWidth) / 2, layout.buttonTop);
    if (withTag) {
        separator_->setGeometry(12, layout.separatorTop, kClientWidth - 24, 2);
        btnSkip_->move(kSkipLeft, layout.skipTop);
        skipCaption_->move(kSkipLeft + btnSkip_->width() + 8, layout.skipCaptionTop);
    }
    // The window system draws the title bar and borders outside our client area.
    setFixedHeight(layout.outerHeight - kTitleAndBorders);

    // Centring reads the height just fixed, so it must come after setFixedHeight.
    CentreMe();
    // Both flags are reset on each showing. A key pressed before this dialog appeared does not
    // count, and an earlier skip choice is not reported again.
    keyDownSeen_ = false;
    skipChosen_ = false;
    setWindowModality(Qt::ApplicationModal);
    // show() returns at once; the caller waits on Wait.
    show();
    raise();
    activateWindow();
}

// Centres on the parent's screen, or else the primary screen, and does nothing without one. The
// vertical centring counts the outer height. For example, a client height of 147 gives an outer
// height of 177, so on a 1080-pixel screen y is (1080 - 177) / 2 = 451.
void frmMsgBox::CentreMe()
{
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const int outerHeight = height() + kTitleAndBorders;
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - outerHeight) / 2);
}

void frmMsgBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus is taken on the dialog itself, so key presses reach its own handlers.
    setFocus();
}

// Presses after the first are ignored. No and Okay both give Reply false and Rejected. The skip
// choice counts only when a tag offered the toggle.
void frmMsgBox::ButtonPressed(int index)
{
    if (!Wait) return;
    skipChosen_ = msgTag != 0 && btnSkip_->Value();
    Reply = index == 0;
    Wait = false;
    done(Reply ? QDialog::Accepted : QDialog::Rejected);
}

void frmMsgBox::keyPressEvent(QKeyEvent* event)
{
    // Escape and Enter must not close the dialog the way they close other dialogs.
    keyDownSeen_ = true;
    // Records that a key went down while this dialog had focus.
    event->accept();
}

void frmMsgBox::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    // Auto-repeat releases are ignored. Enter confirms only a message, pressed and released here.
    // Questions ignore Enter.
    if (event->isAutoRepeat()) return;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // An Enter held down from the window before must not dismiss a message unread.
    if (enter && keyDownSeen_ && flag_ == 1) ButtonPressed(2);
}

// ButtonPressed clears Wait before done(), so that close goes through.
void frmMsgBox::closeEvent(QCloseEvent* event)
{
    // No close button: only the dialog's own buttons end it.
    if (Wait)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Turning delete-on-close off keeps the object alive after it hides, so the answer can still be
// read. The QPointer becomes null if the dialog is destroyed during the wait.
MessageReply MsgBoxPresenter::Present(const MessageRequest& request)
{
    QPointer<frmMsgBox> dialog = new frmMsgBox(parent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->msgTag = request.tag;
    dialog->ProvokeDlg(request.kind == MessageRequest::Kind::Message ? 1 : 0, QString::fromStdString(request.text),
                       QString::fromStdString(request.title));
    // Timers and painting of the other windows go on while the user reads.
    while (dialog && dialog->Wait && dialog->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // If the dialog was destroyed while waiting, the reply stays default-constructed.
    MessageReply reply;
    if (dialog) {
        reply.yes = dialog->Reply;
        reply.skipChecked = dialog->SkipChosen();
        // The dialog is deleted here explicitly, since closing it does not.
        delete dialog.data();
    }
    return reply;
}

} // namespace vl
