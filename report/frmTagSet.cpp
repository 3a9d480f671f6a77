/*
 * Builds and runs the "Find..." window, which gathers three exclusive choices and a match text and
 * passes them to FindAndTag for the tree position given to ShowFor. Each choice group is a column
 * of radio buttons whose row index is cast straight to FindCandidates, FindCriterion or an index
 * into kTagReplacements, so the order of each text array must match that enum or table. The window
 * is only hidden, never closed, so its choices stay the same from one ShowFor to the next.
 */
#include "report/frmTagSet.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "kernel/KernelPictures.h"
#include "report/ReportTreeModel.h"
#include "report/ScanReport.h"

namespace vl::report {
namespace {

// Tag given for each row of the replacement group, in the order of replaceTexts (Delete, Free,
// Lock); for example a checked third row gives kTagLock.
constexpr int kTagReplacements[] = {kTagDelete, kTagFree, kTagLock};

// The label keeps the 16x16 pixmap, so the ReportPictures passed in need not outlive the window.
QLabel* TagPicture(const ReportPictures& pictures, int picture, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(pictures.Icon(picture).pixmap(16, 16));
    return label;
}

// A group of choices, each with the tag picture beside it when it has one (0: none).
template <size_t N>
QGroupBox* ChoiceGroup(const QString& caption, const char* const (&texts)[N], const int (&pictures)[N],
                       std::array<QRadioButton*, N>& options, const ReportPictures& tags, QWidget* parent)
{
    auto* group = new QGroupBox(caption, parent);
    auto* g = new QGridLayout(group);
    // Row i holds choice i, so Choices() can turn the row index back into an enum value.
    for (size_t i = 0; i < N; ++i) {
        options[i] = new QRadioButton(QString::fromLatin1(texts[i]), group);
        g->addWidget(options[i], int(i), 0);
        // A picture of 0 leaves column 1 of that row empty.
        if (pictures[i]) g->addWidget(TagPicture(tags, pictures[i], group), int(i), 1);
    }
    // Column 0 takes the spare width, which pushes the pictures to the right edge.
    g->setColumnStretch(0, 1);
    // The buttons of one group share a parent and so are mutually exclusive; checking the first
    // one means every group always has exactly one checked button.
    options[0]->setChecked(true);
    return group;
}

} // namespace

frmTagSet::frmTagSet(ScanReport& report, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), report_(report)
{
    setWindowTitle(QStringLiteral("Find..."));
    setWindowIcon(KernelIcon("scan-search"));
    setFont(orlunde::ControlFont());

    auto* picture = new QLabel(this);
    picture->setPixmap(KernelIcon("scan-search").pixmap(32, 32));
    lblInfo_ = new QLabel(this);
    lblInfo_->setWordWrap(true);
    lblInfo_->setMinimumWidth(300);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(lblInfo_, 1);

    const ReportPictures tags;
    // "&&" shows one ampersand.
    const char* const candidateTexts[] = {"Delete tags", "Free tags", "Both Free && Delete tags"};
    const int candidatePictures[] = {kPictureDelete, kPictureSafe, 0};
    const char* const replaceTexts[] = {"Delete tags", "Free tags", "Lock tags"};
    const int replacePictures[] = {kPictureDelete, kPictureSafe, kPictureLock};
    const char* const criterionTexts[] = {"No match criteria needed", "Starting with", "Containing", "Ending with"};
    const int criterionPictures[] = {0, 0, 0, 0};

    auto* findGroup =
        ChoiceGroup(QStringLiteral("Find files/folders with:"), candidateTexts, candidatePictures, candidates_, tags, this);
    auto* replaceGroup = ChoiceGroup(QStringLiteral("Replace matched files/folders with:"), replaceTexts,
                                     replacePictures, replacements_, tags, this);
    auto* matchGroup = ChoiceGroup(QStringLiteral("Match Criteria:"), criterionTexts, criterionPictures, criteria_, tags, this);
    txtMatch_ = new QLineEdit(matchGroup);
    txtMatch_->setAccessibleName(QStringLiteral("Match text"));
    // Starts disabled because the first criterion, which is checked by default, needs no text.
    txtMatch_->setEnabled(false);
    txtMatch_->installEventFilter(this);
    // Row 4 is below the four criterion rows (0 to 3), and the field spans both columns.
    static_cast<QGridLayout*>(matchGroup->layout())->addWidget(txtMatch_, 4, 0, 1, 2);
    for (size_t i = 0; i < criteria_.size(); ++i)
        connect(criteria_[i], &QRadioButton::clicked, this, [this, i] {
            // FindTextEnabled decides from the current state and the clicked criterion; i is
            // captured by value for each button.
            txtMatch_->setEnabled(FindTextEnabled(txtMatch_->isEnabled(), FindCriterion(i)));
        });

    find_ = new orlunde::Btn(this);
    find_->SetCaption(QStringLiteral("&Find"));
    close_ = new orlunde::Btn(this);
    close_->SetCaption(QStringLiteral("&Close"));
    connect(find_, &orlunde::Btn::Click, this, [this] { Find(); });
    // Hides rather than closes, so the choices are kept for the next ShowFor.
    connect(close_, &orlunde::Btn::Click, this, [this] { hide(); });

    auto* groups = new QHBoxLayout;
    groups->addWidget(findGroup);
    groups->addWidget(replaceGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(find_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(groups);
    layout->addWidget(matchGroup);
    layout->addLayout(buttons);
    // The size is fixed to what the finished layout asks for, so this must come after every widget
    // has been added.
    setFixedSize(sizeHint());
}

void frmTagSet::ShowFor(int32_t position)
{
    // Kept for Find, which searches under this position.
    scope_ = position;
    const EntryId id = report_.Tree().AtPosition(position);
    // A position with no entry gives FindInformationText an empty name rather than failing.
    const std::string info = FindInformationText(id == kNoEntry ? std::string() : report_.Tree()[id].text);
    // The information text uses CR LF; the label breaks lines only at LF.
    lblInfo_->setText(QString::fromUtf8(info.data(), qsizetype(info.size())).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    setWindowModality(Qt::ApplicationModal);
    // show() returns at once; the window stays modal until Find or Close hides it.
    show();
}

FindChoices frmTagSet::Choices() const
{
    FindChoices c;
    for (size_t i = 0; i < candidates_.size(); ++i)
        if (candidates_[i]->isChecked()) c.candidates = FindCandidates(i);
    for (size_t i = 0; i < replacements_.size(); ++i)
        if (replacements_[i]->isChecked()) c.replaceTag = kTagReplacements[i];
    for (size_t i = 0; i < criteria_.size(); ++i)
        if (criteria_[i]->isChecked()) c.criterion = FindCriterion(i);
    // The text is read even when its field is disabled; FindAndTag receives it with the criterion.
    c.text = txtMatch_->text().toStdString();
    return c;
}

void frmTagSet::Find()
{
    // scope_ is 0 if ShowFor has never been called.
    FindAndTag(report_, scope_, Choices());
    hide();
}

bool frmTagSet::eventFilter(QObject* watched, QEvent* event)
{
    // On leaving the field, its full text becomes the tooltip, so a text wider than the field can
    // still be read.
    if (watched == txtMatch_ && event->type() == QEvent::FocusOut) txtMatch_->setToolTip(txtMatch_->text());
    // The base class still receives the event, so focus handling is unchanged.
    return QDialog::eventFilter(watched, event);
}

} // namespace vl::report
