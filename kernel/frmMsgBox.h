#pragma once
// The suite's own message dialog: the program's buttons, an embossed text, and a toggle
// that suppresses the dialog for the rest of the run. The message service in front of it
// settles suppression, titles and sounds (kernel/Messages.h).

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "kernel/Messages.h"

class QFrame;
class QLabel;

namespace orlunde {
class Btn;
}

namespace vl {

class EmbossedLabel;

// Where the controls go, in pixels, for a text label of the given top and height.
struct MsgBoxLayout {
    int buttonTop = 0;
    int separatorTop = 0;     // with a tag only
    int skipTop = 0;          // with a tag only
    int skipCaptionTop = 0;   // with a tag only; its shadow copy lies one pixel lower
    int outerHeight = 0;      // the window's height including its title bar and borders
};
MsgBoxLayout ComputeMsgBoxLayout(int labelTop, int labelHeight, bool withTag, int buttonHeight, int skipHeight);

class frmMsgBox : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTextWidth = 241;        // 3615 twips
    static constexpr int kTitleAndBorders = 30;   // what the outer height counts beyond the client area

    explicit frmMsgBox(QWidget* parent = nullptr);

    uint32_t msgTag = 0;   // not 0: the skip toggle is offered
    bool Wait = false;     // from ProvokeDlg until a button is pressed
    bool Reply = false;    // "&Yes" pressed

    // Prepares the dialog for a message (Flag 1) or a question (Flag 0) and shows it modally;
    // the caller waits while Wait is true.
    void ProvokeDlg(int Flag, const QString& Msg, const QString& Title);
    void CentreMe();
    // The skip toggle was pressed in when the dialog was answered.
    bool SkipChosen() const { return skipChosen_; }

    // The parts, for the tests and the gallery.
    orlunde::Btn* Button(int index) const { return buttons_[index]; }
    orlunde::Btn* BtnSkip() const { return btnSkip_; }
    EmbossedLabel* MessageLabel() const { return message_; }
    EmbossedLabel* SkipCaption() const { return skipCaption_; }
    QFrame* Separator() const { return separator_; }
    QLabel* Icon(int index) const { return icons_[index]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ButtonPressed(int index);

    int flag_ = 1;
    bool keyDownSeen_ = false;
    bool skipChosen_ = false;
    QLabel* icons_[2] = {};
    EmbossedLabel* message_ = nullptr;
    orlunde::Btn* buttons_[3] = {};
    QFrame* separator_ = nullptr;
    orlunde::Btn* btnSkip_ = nullptr;
    EmbossedLabel* skipCaption_ = nullptr;
};

// Shows each request in a new dialog and waits, letting window events run, until it is
// answered.
class MsgBoxPresenter : public MessagePresenter
{
public:
    explicit MsgBoxPresenter(QWidget* parent = nullptr) : parent_(parent) {}
    MessageReply Present(const MessageRequest& request) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace vl
