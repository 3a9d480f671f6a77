/*
 * Builds the four-tab options dialog over an OptionsModel, plus a BandBar widget that paints three
 * coloured bands split by two draggable markers. All widgets are filled from the model while the
 * constructor builds the pages. The colour list, the RGB sliders and the sample frame stay in step
 * through ShowColourValue, which uses a flag so that slider signals do not feed back. A marker
 * drag writes its limit into both the model and the live KernelSettings at once, so Cancel and the
 * close box reload the settings from the store. Exclusion commands edit model_.exclusions and the
 * tree together, and Apply copies the remaining widgets into the model before asking it to save.
 */
#include "options/frmOptions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "kernel/Pictures.h"
#include "scan/DirFind.h"

namespace vl::options {

namespace {

// With kMarkerWidth 16 the bar begins at x 8, so a marker at position 0 spans x 0 to 16 and its
// middle lands on the bar's left end.
constexpr int kBarLeft = BandBar::kMarkerWidth / 2;   // the markers' middles stand over the bar

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string Std(const QString& text)
{
    return text.toStdString();
}

// A cancelled dialog gives nullopt, while an accepted empty answer gives an empty string, so
// callers can tell the two apart.
std::optional<std::string> AskInput(QWidget* parent, const std::string& title, const std::string& prompt)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, Text(title), Text(prompt), QLineEdit::Normal, QString(), &ok);
    if (!ok) return std::nullopt;
    return Std(answer);
}

} // namespace

// ---------------------------------------------------------------- the band bar

BandBar::BandBar(QWidget* parent) : QWidget(parent)
{
    // The size is fixed at the hint so the bar, and the markers at its two ends, never move when
    // the layout resizes.
    setFixedSize(sizeHint());
    setCursor(Qt::SizeHorCursor);
    setAccessibleName(QStringLiteral("Safety bands"));
}

QSize BandBar::sizeHint() const
{
    // The width adds one marker width, half at each end of the bar. The height of 30 holds the
    // handles, which reach from y 2 to y 28 around the 14-pixel bar at y 8.
    return {kBandBarWidth + kMarkerWidth, 30};
}

void BandBar::SetMarkers(BandMarkers markers)
{
    markers_ = markers;
    update();
}

void BandBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int top = 8, height = 14;
    // The three fills meet at the markers' middles. For example, with marker1 40 and marker2 100,
    // red covers x 8 to 48, amber covers 48 to 108, and green runs from 108 to the bar's right
    // end.
    const int end1 = kBarLeft + markers_.marker1, end2 = kBarLeft + markers_.marker2;
    p.fillRect(QRect(kBarLeft, top, end1 - kBarLeft, height), QColor(204, 40, 40));
    p.fillRect(QRect(end1, top, end2 - end1, height), QColor(240, 150, 30));
    p.fillRect(QRect(end2, top, kBarLeft + kBandBarWidth - end2, height), QColor(50, 170, 70));
    p.setPen(QColor(60, 60, 60));
    p.drawRect(QRect(kBarLeft, top, kBandBarWidth, height));
    // Each handle is a downward triangle above the bar, a 3-pixel stem across it and an upward
    // triangle below it, all drawn as one path.
    for (int marker : {markers_.marker1, markers_.marker2}) {
        const double middle = marker + kMarkerWidth / 2.0;
        QPainterPath handle;
        handle.moveTo(middle, top + 2);
        handle.lineTo(marker + 1.5, top - 6);
        handle.lineTo(marker + kMarkerWidth - 1.5, top - 6);
        handle.closeSubpath();
        handle.addRect(QRectF(middle - 1.5, top, 3, height));
        handle.moveTo(middle, top + height - 2);
        handle.lineTo(marker + 1.5, top + height + 6);
        handle.lineTo(marker + kMarkerWidth - 1.5, top + height + 6);
        handle.closeSubpath();
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(QColor(245, 245, 245));
        p.drawPath(handle);
    }
}

void BandBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // A hit counts only inside a marker's own span, from marker to marker plus 16. Presses
    // elsewhere leave dragging_ at 0, so later moves are ignored.
    const double x = event->position().x();
    // The right marker first: at their closest the left one's handle is still free.
    if (x >= markers_.marker2 && x < markers_.marker2 + kMarkerWidth) dragging_ = 2;
    else if (x >= markers_.marker1 && x < markers_.marker1 + kMarkerWidth) dragging_ = 1;
    else return;
    // The press point and the marker's start position are kept so that every move is measured from
    // the grab, not added up step by step.
    grabX_ = x;
    grabPosition_ = dragging_ == 1 ? markers_.marker1 : markers_.marker2;
}

void BandBar::mouseMoveEvent(QMouseEvent* event)
{
    // Moves while no marker is held, such as hovering or after a miss, change nothing.
    if (!dragging_) return;
    const double movement = event->position().x() - grabX_;
    // The new place comes from the start position, the total movement since the press and the
    // other marker's position.
    if (dragging_ == 1) markers_.marker1 = DragMarker1(grabPosition_, movement, markers_.marker2);
    else markers_.marker2 = DragMarker2(grabPosition_, movement, markers_.marker1);
    update();
    // The signal fires on every move, so the model, the settings and the range texts follow the
    // drag live.
    emit MarkerMoved(dragging_, dragging_ == 1 ? markers_.marker1 : markers_.marker2);
}

void BandBar::mouseReleaseEvent(QMouseEvent*)
{
    // Any button release ends the drag.
    dragging_ = 0;
}

// ---------------------------------------------------------------- the window

frmOptions::frmOptions(KernelSettings& settings, SettingsStore& store, Messages& messages, const std::string& dataFolder,
                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings), store_(store), messages_(messages), model_(settings, dataFolder),
      inputBox_([this](const std::string& title, const std::string& prompt) { return AskInput(this, title, prompt); }),
      folderChooser_([this](const std::string& start) {
          // By default the folder chooser is a browse-only DirFind that opens at the given folder.
          // SetFolderChooser can replace it.
          scan::DirFind browse(messages_, this);
          browse.JustBrowse = true;
          return browse.ShowFind(start);
      })
{
    setWindowTitle(QStringLiteral("Options"));
    setFont(orlunde::ControlFont());

    // Each page builder also creates the widgets that Apply and the colour handlers use later, so
    // all four builders must run here before any button can fire.
    tabs_ = new QTabWidget(this);
    const struct {
        QWidget* page;
        const char* caption;
        const char* tip;
    } pages[] = {{ReportPage(), "Report", "Scan Report configuration"},
                 {SystemPage(), "System", "System configuration"},
                 {ExclusionsPage(), "Exclusions", "Files/Folders to exclude from scanning"},
                 {ScansPage(), "Scans", "Advanced Scanning Settings"}};
    for (const auto& page : pages) {
        const int index = tabs_->addTab(page.page, QString::fromLatin1(page.caption));
        tabs_->setTabToolTip(index, QString::fromLatin1(page.tip));
    }

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    const char* captions[] = {"&Okay", "&Cancel", "&Apply"};
    // The order of buttons_ is 0 Okay, 1 Cancel, 2 Apply, and the three connections below depend
    // on it.
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new orlunde::Btn(this);
        buttons_[i]->SetCaption(QString::fromLatin1(captions[i]));
        buttonRow->addWidget(buttons_[i]);
    }
    connect(buttons_[0], &orlunde::Btn::Click, this, [this] { Okay(); });
    connect(buttons_[1], &orlunde::Btn::Click, this, [this] { Cancel(); });
    connect(buttons_[2], &orlunde::Btn::Click, this, [this] { Apply(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttonRow);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* frmOptions::ReportPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* colour = new QLabel(QStringLiteral("Colour to use for Highlighting values:"));
    layout->addWidget(colour, 0, 0, 1, 4);
    cmbColour_ = new QComboBox;
    colour->setBuddy(cmbColour_);   // the label names the field for a screen reader, here and below
    // The item order must match ColourItem's values, because list indices are cast to ColourItem
    // and back.
    for (const char* item : kColourItems) cmbColour_->addItem(QString::fromLatin1(item));
    sample_ = new QFrame;
    sample_->setFrameShape(QFrame::Box);
    sample_->setFixedSize(40, 22);
    sample_->setAutoFillBackground(true);
    layout->addWidget(cmbColour_, 1, 0, 1, 3);
    layout->addWidget(sample_, 1, 3);
    const char* parts[] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        sliders_[i] = new QSlider(Qt::Horizontal);
        // Each slider holds one 8-bit colour part. SliderMoved rebuilds the whole colour from all
        // three sliders.
        sliders_[i]->setRange(0, 255);
        sliders_[i]->setPageStep(30);
        sliders_[i]->setAccessibleName(QString::fromLatin1(parts[i]));
        sliderValues_[i] = new QLabel(QStringLiteral("0"));
        sliderValues_[i]->setMinimumWidth(28);
        layout->addWidget(new QLabel(QString::fromLatin1(parts[i])), 2 + i, 0);
        layout->addWidget(sliders_[i], 2 + i, 1, 1, 2);
        layout->addWidget(sliderValues_[i], 2 + i, 3);
        connect(sliders_[i], &QSlider::valueChanged, this, &frmOptions::SliderMoved);
    }
    chkAutoMark_ = new QCheckBox(QStringLiteral("Automatically mark categories read when viewed."));
    chkAutoMark_->setChecked(model_.autoCategoryMark);
    layout->addWidget(chkAutoMark_, 5, 0, 1, 4);
    const char* bands[] = {"Safe Range:", "Caution Range:", "Critical Range:"};
    for (int i = 0; i < 3; ++i) {
        ranges_[i] = new QLabel;
        layout->addWidget(new QLabel(QString::fromLatin1(bands[i])), 6 + i, 0);
        layout->addWidget(ranges_[i], 6 + i, 1, 1, 3);
    }
    bar_ = new BandBar;
    // The marker positions are derived from the two stored limits, and LimitAt turns a dragged
    // position back into a limit.
    bar_->SetMarkers(MarkersFor(model_.fileRedValue, model_.fileAmberValue));
    connect(bar_, &BandBar::MarkerMoved, this, [this](int marker, int position) {
        // Only the dragged marker's limit follows it.
        (marker == 1 ? model_.fileRedValue : model_.fileAmberValue) = LimitAt(position);
        // The limits change at once, in memory: "&Cancel" reads the settings again.
        settings_.FileRedValue = model_.fileRedValue;
        settings_.FileAmberValue = model_.fileAmberValue;
        ShowRanges();
    });
    layout->addWidget(bar_, 9, 0, 1, 4, Qt::AlignHCenter);
    auto* marks = new QWidget;
    // The marks strip is exactly as wide as the bar and is centred the same way, so its x
    // coordinates line up with the bar's.
    marks->setFixedSize(bar_->sizeHint().width(), QFontMetrics(font()).height() + 2);
    for (int percent : {25, 50, 75}) {
        auto* mark = new QLabel(QString::number(percent) + QStringLiteral("%"), marks);
        mark->adjustSize();
        // Each label is centred over its share of the bar: at 50 the centre is kBarLeft plus half
        // of kBandBarWidth.
        mark->move(kBarLeft + kBandBarWidth * percent / 100 - mark->width() / 2, 0);
    }
    layout->addWidget(marks, 10, 0, 1, 4, Qt::AlignHCenter);
    ShowRanges();

    // Opened as "User Defined" showing the colour; the system's colour opens as "System Default".
    cmbColour_->setCurrentIndex(int(ColourItem::UserDefined));
    ShowColourValue(model_.colour);
    // ShowColour yields an item only for a colour that the list itself stands for. The sliders
    // stay disabled for such a colour.
    const bool system = ShowColour(model_.colour).item.has_value();
    for (QSlider* slider : sliders_) slider->setEnabled(!system);
    // activated fires only on the user's choice, not on setCurrentIndex, so ShowColourValue's own
    // index change does not re-enter ColourChosen.
    connect(cmbColour_, &QComboBox::activated, this, &frmOptions::ColourChosen);
    return page;
}

QWidget* frmOptions::SystemPage()
{
    // The page holds only a wrapped notice and no settings.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* text = new QLabel(QStringLiteral(
        "This tab is still being developed and will be available in the next version of Velmora Professional Edition."));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}

QWidget* frmOptions::ExclusionsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Exclude the following files and folders from all scans:"));
    layout->addWidget(title);
    tvExclude_ = new QTreeWidget;
    tvExclude_->setAccessibleName(title->text());   // a view takes no name from a buddy label
    tvExclude_->setHeaderHidden(true);
    tvExclude_->setRootIsDecorated(true);
    const char* groups[] = {"Files", "Folders"};
    for (int i = 0; i < 2; ++i) {
        // The two group rows carry keys without the "fil" or "fld" prefix that AddEntry gives to
        // real entries.
        groups_[i] = new QTreeWidgetItem(tvExclude_, QStringList(QString::fromLatin1(groups[i])));
        groups_[i]->setData(0, Qt::UserRole, QString::fromLatin1(i == 0 ? "keyFile" : "keyFolder"));
    }
    // Stored exclusions are loaded without selecting them, and the first group is then made
    // current.
    for (const Exclusion& exclusion : model_.exclusions) AddEntry(exclusion, false);
    // With a group row current, Remove does nothing until an entry is chosen.
    tvExclude_->setCurrentItem(groups_[0]);
    layout->addWidget(tvExclude_);
    auto* row = new QHBoxLayout;
    const char* captions[] = {"Add F&ile", "Add &Folder", "&Remove"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new orlunde::Btn;
        button->SetCaption(QString::fromLatin1(captions[i]));
        row->addWidget(button);
        // The captured index picks the command, in the order of the captions above.
        connect(button, &orlunde::Btn::Click, this, [this, i] {
            if (i == 0) AddFile();
            else if (i == 1) AddFolder();
            else RemoveExclusion();
        });
    }
    row->addStretch();
    layout->addLayout(row);
    return page;
}

QWidget* frmOptions::ScansPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* speedTitle = new QLabel(QStringLiteral("Scan Speed:"));
    layout->addWidget(speedTitle);
    cmbSpeed_ = new QComboBox;
    speedTitle->setBuddy(cmbSpeed_);
    for (const char* speed : kScanSpeeds) cmbSpeed_->addItem(QString::fromLatin1(speed));
    // A stored speed outside 0 to 4 is clamped for display, so 7 would show the item at index 4.
    // The model keeps its value until Apply reads the list.
    cmbSpeed_->setCurrentIndex(std::clamp<int>(model_.scanSpeed, 0, 4));
    layout->addWidget(cmbSpeed_);
    auto* safe = new QLabel(QStringLiteral("Safe Search will perform all scans that have a safety percentage of:"));
    safe->setWordWrap(true);
    layout->addWidget(safe);
    auto* row = new QHBoxLayout;
    sldSafe_ = new QSlider(Qt::Horizontal);
    safe->setBuddy(sldSafe_);
    sldSafe_->setRange(0, 100);
    sldSafe_->setPageStep(10);
    sldSafe_->setTickInterval(10);
    sldSafe_->setTickPosition(QSlider::TicksBelow);
    // The value is set before the connection is made, which is why the percentage label is given
    // its first text directly below.
    sldSafe_->setValue(model_.safeMinValue);
    lblSafe_ = new QLabel(QString::number(model_.safeMinValue) + QStringLiteral("%"));
    lblSafe_->setMinimumWidth(36);
    // The label follows the slider live, but model_.safeMinValue changes only in Apply.
    connect(sldSafe_, &QSlider::valueChanged, this,
            [this](int value) { lblSafe_->setText(QString::number(value) + QStringLiteral("%")); });
    row->addWidget(sldSafe_);
    row->addWidget(lblSafe_);
    layout->addLayout(row);
    auto* trash = new QLabel(QStringLiteral("Files that have lain in the Trash for more days than this are deleted for "
                                            "good when the Trash is scanned:"));
    trash->setWordWrap(true);
    layout->addWidget(trash);
    spnTrashDays_ = new QSpinBox;
    trash->setBuddy(spnTrashDays_);
    // QSpinBox clamps setValue to its range, so a stored day count outside the bounds shows as the
    // nearest bound.
    spnTrashDays_->setRange(kTrashDaysLowest, kTrashDaysHighest);
    spnTrashDays_->setSuffix(QStringLiteral(" days"));
    spnTrashDays_->setValue(model_.trashDays);
    auto* trashRow = new QHBoxLayout;
    trashRow->addWidget(spnTrashDays_);
    trashRow->addStretch();
    layout->addLayout(trashRow);
    layout->addStretch();
    return page;
}

void frmOptions::ShowRanges()
{
    // All three texts are rebuilt from the model's two limits. Labels 0, 1 and 2 are safe, caution
    // and critical.
    const RangeTexts texts = BandRangeTexts(model_.fileRedValue, model_.fileAmberValue);
    ranges_[0]->setText(Text(texts.safe));
    ranges_[1]->setText(Text(texts.caution));
    ranges_[2]->setText(Text(texts.critical));
}

void frmOptions::ShowColourValue(int32_t colour)
{
    // This is the single path for showing a colour: it records the colour in the model, then
    // updates the list, the sample and the sliders to match.
    const ColourShown shown = ShowColour(colour);
    model_.colour = colour;
    // When no list item matches, the list keeps its current index, for example User Defined during
    // a slider drag.
    if (shown.item) cmbColour_->setCurrentIndex(int(*shown.item));
    QPalette palette = sample_->palette();
    palette.setColor(QPalette::Window, ColorOfSetting(colour));
    sample_->setPalette(palette);
    // The flag makes the valueChanged signal from each setValue return early in SliderMoved.
    // Without it, the first slider change would rebuild the colour from sliders that are still
    // half updated, and would recurse.
    settingSliders_ = true;
    const int parts[] = {shown.red, shown.green, shown.blue};
    for (int i = 0; i < 3; ++i) {
        sliders_[i]->setValue(parts[i]);
        sliderValues_[i]->setText(QString::number(parts[i]));
    }
    settingSliders_ = false;
}

void frmOptions::ColourChosen(int item)
{
    // The sliders are disabled first. An item that yields a colour shows it, and an item that
    // yields none enables them again, keeping the current colour.
    for (QSlider* slider : sliders_) slider->setEnabled(false);
    if (const std::optional<int32_t> colour = ColourOfItem(ColourItem(item))) ShowColourValue(*colour);
    else
        for (QSlider* slider : sliders_) slider->setEnabled(true);
}

void frmOptions::SliderMoved()
{
    // Changes made by ShowColourValue itself are skipped.
    if (settingSliders_) return;
    ShowColourValue(ColourOf(sliders_[0]->value(), sliders_[1]->value(), sliders_[2]->value()));
}

void frmOptions::AddEntry(const Exclusion& exclusion, bool select)
{
    // The entry goes under the group for its kind. Its key prefix tells files from folders, and
    // the group is expanded so the new row is visible.
    QTreeWidgetItem* group = groups_[exclusion.kind == ExclusionKind::File ? 0 : 1];
    auto* item = new QTreeWidgetItem(group, QStringList(Text(exclusion.path)));
    item->setData(0, Qt::UserRole,
                  Text((exclusion.kind == ExclusionKind::File ? "fil" : "fld") + exclusion.path));
    group->setExpanded(true);
    if (select) tvExclude_->setCurrentItem(item);
}

void frmOptions::AddFile()
{
    // Only a duplicate asks again. Ended stops silently, and Refused shows its message and stops.
    for (;;) {
        const std::optional<std::string> answer = inputBox_("Add File to Exclusion List", "Enter Filename:");
        // A cancelled box reaches options::AddFile as an empty string, which it then judges.
        const AddResult result = options::AddFile(model_.exclusions, answer.value_or(std::string()));
        if (result.outcome == AddResult::Outcome::Ended) return;
        if (result.outcome == AddResult::Outcome::Refused) {
            messages_.ShowMessage(result.message, "", 0);
            return;
        }
        if (result.outcome == AddResult::Outcome::Duplicate) {
            messages_.ShowMessage(result.message, "", 0);
            continue;
        }
        // The entry joins the model first. ExclusionsChanged is told next, and the tree row is
        // built from the stored copy.
        model_.exclusions.push_back({result.path, ExclusionKind::File});
        model_.ExclusionsChanged();
        AddEntry(model_.exclusions.back(), true);
        return;
    }
}

void frmOptions::AddFolder()
{
    for (;;) {
        // Browsing starts at the last folder reached. lastFolder_ is updated even for a duplicate,
        // so the next browse opens there.
        const std::string chosen = folderChooser_(lastFolder_);
        const AddResult result = options::AddFolder(model_.exclusions, chosen);
        if (result.outcome == AddResult::Outcome::Ended) return;
        lastFolder_ = result.path;
        if (result.outcome == AddResult::Outcome::Duplicate) {
            messages_.ShowMessage(result.message, "", 0);
            continue;
        }
        // Here any outcome other than Ended or Duplicate adds the folder.
        model_.exclusions.push_back({result.path, ExclusionKind::Folder});
        model_.ExclusionsChanged();
        AddEntry(model_.exclusions.back(), true);
        return;
    }
}

void frmOptions::RemoveExclusion()
{
    QTreeWidgetItem* item = tvExclude_->currentItem();
    // An empty selection or a group row removes nothing.
    if (!item || item == groups_[0] || item == groups_[1]) return;
    // The kind comes from the row's group, so the same path listed as both a file and a folder
    // loses only the selected one.
    const ExclusionKind kind = item->parent() == groups_[0] ? ExclusionKind::File : ExclusionKind::Folder;
    const std::string path = Std(item->text(0));
    // Every model entry with this kind and path is erased, then the tree row is deleted, which
    // also detaches it from its group.
    std::erase_if(model_.exclusions, [&](const Exclusion& e) { return e.kind == kind && e.path == path; });
    model_.ExclusionsChanged();
    delete item;
}

bool frmOptions::Apply()
{
    // The colour, the band limits and the exclusions are already in the model. Only the widgets
    // without a live link are copied here.
    model_.autoCategoryMark = chkAutoMark_->isChecked();
    model_.safeMinValue = int16_t(sldSafe_->value());
    model_.trashDays = int16_t(spnTrashDays_->value());
    model_.scanSpeed = int16_t(cmbSpeed_->currentIndex());
    std::string error;
    // model_.Apply fills error when saving fails, and the message then shows that text.
    if (model_.Apply(settings_, store_, error)) return true;
    messages_.ShowMessage("The options were not saved: the exclusion list or the settings could not be written.\r\n\r\n" +
                              error,
                          "Options", 0);
    return false;
}

void frmOptions::Okay()
{
    // The dialog closes only once saving succeeded. Otherwise it stays open after the message.
    if (Apply()) accept();
}

void frmOptions::Cancel()
{
    // Reloading from the store undoes band limits that were dragged into the live settings.
    LoadSettings(store_, settings_);
    reject();
}

void frmOptions::closeEvent(QCloseEvent* event)
{
    // The close box is "&Cancel": band limits dragged in memory go back to the saved ones.
    LoadSettings(store_, settings_);
    QDialog::closeEvent(event);
}

} // namespace vl::options
