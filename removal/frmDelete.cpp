/*
 * The modal "Delete" confirmation. It shows DeleteConfirm's description of what a removal will
 * take, lets the user pick the removal method, and returns whether "&Delete" was pressed. The
 * constructor builds the widgets at fixed x positions. InitDelete then sets the text, stacks the
 * method row and the buttons below it, and fixes the window height before exec. The method list
 * saves the user's choice at once through ChooseRemovalMethod.
 */
#include "removal/frmDelete.h"

#include <QComboBox>
#include <QLabel>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "kernel/KernelPictures.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"

namespace vl::removal {

namespace {

constexpr int kClientWidth = 340;
constexpr int kTextLeft = 56;
// The text column starts right of the 32-pixel icon and keeps a 14-pixel margin: 340 − 56 − 14 =
// 270 pixels wide.
constexpr int kTextWidth = kClientWidth - kTextLeft - 14;

} // namespace

frmDelete::frmDelete(const report::ScanReport& report, KernelSettings& settings, SettingsStore& store,
                     Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      report_(report), settings_(settings), store_(store), messages_(messages)
{
    setWindowTitle(QStringLiteral("Delete"));
    setFont(orlunde::ControlFont());
    setWindowIcon(KernelIcon("scan-removal"));

    auto* icon = new QLabel(this);
    icon->setPixmap(KernelIcon("scan-removal").pixmap(32, 32));
    icon->setGeometry(14, 14, 32, 32);

    lblRemove1_ = new QLabel(this);
    lblRemove1_->setWordWrap(true);
    lblRemove1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblRemove1_->setTextFormat(Qt::PlainText);

    lblMethod_ = new QLabel(QStringLiteral("Removal Method:"), this);
    cmbRemove_ = new QComboBox(this);
    for (const char* item : kRemovalMethods) cmbRemove_->addItem(QString::fromLatin1(item));
    // On load the list shows the saved method; only the user's choice saves it.
    cmbRemove_->setCurrentIndex(settings_.DefaultDelete == 0 ? 0 : 1);
    // activated fires only on the user's own choice, not on setCurrentIndex above, so loading
    // never writes the setting.
    connect(cmbRemove_, &QComboBox::activated, this, &frmDelete::MethodChosen);
    lblMethod_->setBuddy(cmbRemove_);
    lblMethod_->setGeometry(kTextLeft, 0, 100, 22);
    cmbRemove_->setGeometry(kTextLeft + 100, 0, kTextWidth - 100, 22);

    const char* captions[] = {"&Delete", "&Cancel"};
    for (int i = 0; i < 2; ++i) {
        buttons_[i] = new orlunde::Btn(this);
        buttons_[i]->SetCaption(QString::fromLatin1(captions[i]));
        // The first button accepts the dialog and the second rejects it; InitDelete reads the
        // result from exec.
        connect(buttons_[i], &orlunde::Btn::Click, this, [this, i] { i == 0 ? accept() : reject(); });
    }
    setFixedWidth(kClientWidth);
}

void frmDelete::MethodChosen(int item)
{
    std::string error;
    // When saving fails, the user is told why, and the list keeps showing the choice they made.
    if (!ChooseRemovalMethod(settings_, store_, item, error))
        messages_.ShowMessage("The removal method could not be saved:\r\n\r\n" + error, "Delete", 0);
}

bool frmDelete::InitDelete(int32_t index, bool asParent)
{
    TVIndex = index;
    AsParent = asParent;
    QString text = QString::fromStdString(DeleteDescription(report_, DeleteRequest{index, asParent}, system_));
    // The description uses "\r\n" line ends; they become plain "\n" so the label breaks its lines
    // there.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lblRemove1_->setText(text);
    // The text is at least as tall as the icon. With 32 pixels of text and a 22-pixel list, the
    // method row sits at 60 and the buttons at 100.
    const int textHeight = std::max(32, lblRemove1_->heightForWidth(kTextWidth));
    lblRemove1_->setGeometry(kTextLeft, 14, kTextWidth, textHeight);

    const int rowTop = 14 + textHeight + 14;
    lblMethod_->move(kTextLeft, rowTop);
    cmbRemove_->move(kTextLeft + 100, rowTop);

    const int buttonTop = rowTop + cmbRemove_->height() + 18;
    const int buttonWidth = buttons_[0]->width();
    buttons_[1]->move(kClientWidth - 14 - buttonWidth, buttonTop);
    // The buttons sit at the right edge, Cancel outermost, with "&Delete" one button width plus 8
    // pixels to its left.
    buttons_[0]->move(kClientWidth - 14 - 2 * buttonWidth - 8, buttonTop);
    setFixedHeight(buttonTop + buttons_[0]->height() + 14);
    return exec() == QDialog::Accepted;
}

} // namespace vl::removal
