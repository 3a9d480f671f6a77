/*
 * A tag wizard dialog with three settings tabs (General, Advanced, File Attributes) and a search
 * page, all stacked in one grid cell so that only one shows at a time. LoadControls fills the
 * controls from KernelSettings; the attribute rows are mirrored in attributes_, which their
 * handlers update before ShowAttribute enables the matching controls. Begin reads the controls
 * into TagWizardChoices, swaps the settings for the search page and hands the choices to search_,
 * which was given the dialog itself at construction. Closing always goes through search_.Close,
 * which decides whether the window hides.
 */
#include "report/frmSafeWizard.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "kernel/KernelPictures.h"
#include "kernel/KernelSettings.h"
#include "kernel/Pictures.h"
#include "report/PanelLook.h"
#include "report/ScanReport.h"

namespace vl::report {
namespace {

// Every page, the search page included, gets this fixed width, so the wrapped labels break at the
// same width and the dialog keeps one width whichever page shows.
constexpr int kPageWidth = 400;

// Uses the view's data and size, so the text need not end in a null; an empty view gives an empty
// QString.
QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QLabel* Wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The wrapped text of a check box: a click on it ticks or unticks the box, as on the box's own text.
class BoxText : public QLabel
{
public:
    // The label wraps, which a check box's own text does not.
    BoxText(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), box_(box)
    {
        setWordWrap(true);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must fall inside the label, so pressing and dragging off it does nothing;
        // click() ticks the box as a user click does, firing toggled and clicked for the handlers.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && box_->isEnabled())
            box_->click();
    }

private:
    QCheckBox* box_;
};

// A check box whose long text wraps in a label beside it; the box carries the text as its
// accessible name.
QCheckBox* WrappedCheckBox(const QString& text, QWidget* page, QVBoxLayout* into)
{
    // The box has no text of its own, so the accessible name carries it; AlignTop keeps the box
    // level with the first wrapped line, and the label's stretch of 1 takes the rest of the width.
    auto* box = new QCheckBox(page);
    auto* label = new BoxText(text, box, page);
    box->setAccessibleName(text);
    auto* row = new QHBoxLayout;
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    into->addLayout(row);
    return box;
}

// Page step and tick interval of 10: a 1..100 slider moves in tens with PageUp and PageDown.
QSlider* PercentSlider(int minimum, int maximum, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    slider->setPageStep(10);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(10);
    return slider;
}

QLabel* SliderValueLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The minimum width keeps the slider from shifting as the value text grows or shrinks.
    label->setMinimumWidth(40);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Custom hints with only the title hint leave the close button off the title bar; a close still
// arrives through closeEvent and reject.
frmSafeWizard::frmSafeWizard(const TagWizardContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      c_(context), search_(context.report, context.settings, &context.store, *this)
{
    setWindowTitle(QStringLiteral("Tag Wizard"));
    setWindowIcon(ProgramIcon());
    setFont(orlunde::ControlFont());

    tabs_ = new QTabBar(this);
    tabs_->setDrawBase(false);
    const struct {
        const char* text;
        const char* tip;
    } tabs[] = {{"General", "General Tag Wizard Settings"},
                {"Advanced", "Advanced Tag Wizard Settings"},
                {"File Attributes", "How File Attributes are handled by the Tag Wizard"}};
    // addTab returns the new tab's index, which takes the tool tip; tab order must match the
    // General, Advanced, FileAttributes order that ShowPage uses as an index into pages_.
    for (const auto& t : tabs) tabs_->setTabToolTip(tabs_->addTab(QString::fromLatin1(t.text)), QString::fromLatin1(t.tip));

    auto* frame = new QGroupBox(this);
    auto* stack = new QGridLayout(frame);
    // The builders run in this order, so sldLock_ exists before LoadControls first moves the
    // delete slider, whose handler sets the lock slider's maximum.
    pages_ = {BuildGeneralPage(), BuildAdvancedPage(), BuildAttributesPage()};
    searchPage_ = BuildSearchPage();
    // All four pages share cell (0,0) and overlay one another; visibility picks the one shown.
    for (QWidget* page : pages_) stack->addWidget(page, 0, 0);
    stack->addWidget(searchPage_, 0, 0);
    for (QWidget* page : {pages_[0], pages_[1], pages_[2], searchPage_}) {
        page->setFixedWidth(kPageWidth);
        // Hidden pages keep their room, so the window fits the tallest of them.
        QSizePolicy policy = page->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        page->setSizePolicy(policy);
    }

    begin_ = new orlunde::Btn(this);
    begin_->SetCaption(QStringLiteral("&Begin"));
    close_ = new orlunde::Btn(this);
    close_->SetCaption(QStringLiteral("&Close"));
    connect(begin_, &orlunde::Btn::Click, this, [this] { Begin(); });
    connect(close_, &orlunde::Btn::Click, this, [this] { CloseWizard(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(begin_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(tabs_);
    layout->addWidget(frame);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // ShowPage takes the tab index as the page index.
    connect(tabs_, &QTabBar::currentChanged, this, &frmSafeWizard::ShowPage);
    LoadControls();
    // Fixed after LoadControls so the size includes the texts set there; since hidden pages keep
    // their room, it covers the tallest page.
    setFixedSize(sizeHint());
}

// ---------------------------------------------------------------- pages

QWidget* frmSafeWizard::BuildGeneralPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->addWidget(Wrapped(QStringLiteral("The Tag Wizard assists you in applying the appropiate file tags to any area in "
                                        "the scan report."),
                         page));
    v->addSpacing(6);
    v->addWidget(Wrapped(QStringLiteral("Search and adjust tags for files found in category:"), page));
    lstCategory_ = new QComboBox(page);
    lstCategory_->setAccessibleName(QStringLiteral("Category"));
    v->addWidget(lstCategory_);
    v->addWidget(new QLabel(QStringLiteral("Sub Category:"), page));
    lstSubCategory_ = new QComboBox(page);
    lstSubCategory_->setAccessibleName(QStringLiteral("Sub Category"));
    lstSubCategory_->setEnabled(false);
    v->addWidget(lstSubCategory_);
    v->addSpacing(6);
    v->addWidget(Wrapped(QStringLiteral("Automatically set Delete Tags to files with a safety percentage that equals or "
                                        "exceeds:"),
                         page));
    auto* row = new QHBoxLayout;
    // Delete threshold runs 1..100, against 0..69 for the lock slider.
    sldDelete_ = PercentSlider(1, 100, page);
    sldDelete_->setAccessibleName(QStringLiteral("Delete Tag percentage"));
    lblDelete_ = SliderValueLabel(page);
    row->addWidget(sldDelete_);
    row->addWidget(lblDelete_);
    v->addLayout(row);
    v->addStretch();
    connect(sldDelete_, &QSlider::valueChanged, this, [this](int value) {
        lblDelete_->setText(Text(PercentLabel(value)));
        // Lowers or raises the lock slider's top as the delete value moves; QSlider clamps the
        // lock value into the new range.
        sldLock_->setMaximum(LockSliderMaximum(value));
    });
    // Begin is enabled only while a category is chosen; row -1 means none.
    connect(lstCategory_, &QComboBox::currentIndexChanged, this, [this](int chosen) { begin_->SetEnabled(chosen >= 0); });
    return page;
}

QWidget* frmSafeWizard::BuildAdvancedPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    chkLock_ = WrappedCheckBox(QStringLiteral("Automatically set Lock Tags to files with a safety percentage that is "
                                              "below or equal to:"),
                               page, v);
    auto* row = new QHBoxLayout;
    // 0..69 is only the starting range; the delete slider's handler and LoadControls replace the
    // maximum with LockSliderMaximum.
    sldLock_ = PercentSlider(0, 69, page);
    sldLock_->setAccessibleName(QStringLiteral("Lock Tag percentage"));
    lblLock_ = SliderValueLabel(page);
    // Indents the slider under its check box.
    row->addSpacing(20);
    row->addWidget(sldLock_);
    row->addWidget(lblLock_);
    v->addLayout(row);
    v->addSpacing(12);
    chkFree_ = WrappedCheckBox(QStringLiteral("Automatically replace Delete Tagged Files with Free Tags if they do not "
                                              "meet the current Delete Tag Range."),
                               page, v);
    v->addStretch();
    connect(chkLock_, &QCheckBox::toggled, this, &frmSafeWizard::ShowLockControls);
    connect(sldLock_, &QSlider::valueChanged, this, [this](int value) { lblLock_->setText(Text(PercentLabel(value))); });
    return page;
}

QWidget* frmSafeWizard::BuildAttributesPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    // names is indexed by the attribute value, so its order must match ReadOnly, System, Hidden.
    const char* names[] = {"Read Only", "System", "Hidden"};
    for (int a = ReadOnly; a <= Hidden; ++a) {
        AttributeRow& r = attributeRows_[a];
        auto* group = new QWidget(page);
        auto* g = new QGridLayout(group);
        g->setContentsMargins(0, 0, 0, 0);
        r.box = new QCheckBox(QStringLiteral("Adjust files with the Attribute \"%1\"").arg(QLatin1String(names[a])), group);
        r.voidChoice = new QRadioButton(QStringLiteral("Void the safety of the file"), group);
        r.reduceChoice = new QRadioButton(QStringLiteral("Reduce the safety percentage of the file by:"), group);
        r.slider = PercentSlider(1, 100, group);
        r.slider->setAccessibleName(QStringLiteral("%1 reduction").arg(QLatin1String(names[a])));
        r.label = SliderValueLabel(group);
        g->addWidget(r.box, 0, 0, 1, 3);
        g->addWidget(r.voidChoice, 1, 1, 1, 2);
        g->addWidget(r.reduceChoice, 2, 1);
        g->addWidget(r.slider, 3, 1);
        g->addWidget(r.label, 3, 2);
        // The empty first column indents the choices and slider under the box.
        g->setColumnMinimumWidth(0, 16);
        v->addWidget(group);
        const auto attribute = Attribute(a);
        // attribute is captured by value, so each row's handlers act on their own attribute; the
        // model in attributes_ is changed first, then ShowAttribute shows its enabled state.
        connect(r.box, &QCheckBox::toggled, this, [this, attribute](bool on) {
            attributes_[attribute].Tick(on);
            ShowAttribute(attribute);
        });
        // clicked, not toggled: setChecked in LoadControls does not emit clicked, so setting the
        // opening radio state does not call ChooseVoid or ChooseReduce.
        connect(r.voidChoice, &QRadioButton::clicked, this, [this, attribute] {
            attributes_[attribute].ChooseVoid();
            ShowAttribute(attribute);
        });
        connect(r.reduceChoice, &QRadioButton::clicked, this, [this, attribute] {
            attributes_[attribute].ChooseReduce();
            ShowAttribute(attribute);
        });
        connect(r.slider, &QSlider::valueChanged, this, [this, attribute](int value) {
            attributes_[attribute].MoveSlider(value);
            attributeRows_[attribute].label->setText(Text(PercentLabel(value)));
        });
    }
    v->addStretch();
    return page;
}

QWidget* frmSafeWizard::BuildSearchPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(page);
    // The picture is drawn at 32 by 32 pixels.
    picture->setPixmap(KernelIcon("scan-search").pixmap(32, 32));
    lblStatus_ = new QLabel(page);
    top->addWidget(picture);
    top->addWidget(lblStatus_, 1);
    v->addLayout(top);
    // The statistics on the report's panel surface, where the highlight colour reads well.
    auto* surface = new PanelSurface(page);
    auto* frame = PanelFrame(QStringLiteral("Statistics"), surface);
    auto* around = new QVBoxLayout(surface);
    around->addWidget(frame);
    auto* g = new QGridLayout(frame);
    const char* captions[] = {"Files Delete Tagged:", "Delete Tagged Size:", "Files Lock Tagged:",
                              "Lock Tagged Size:",    "Files Free Tagged:",  "Free Tagged Size:"};
    // Six rows in count, size pairs for delete, lock and free; StatisticsChanged writes pair i to
    // entries 2*i and 2*i+1, so the caption order must stay.
    for (int s = 0; s < 6; ++s) {
        g->addWidget(CaptionLabel(QString::fromLatin1(captions[s]), frame), s, 0);
        statistics_[s] = ValueLabel(frame);
        statistics_[s]->setAccessibleName(QString::fromLatin1(captions[s]));
        g->addWidget(statistics_[s], s, 1);
    }
    g->setColumnStretch(1, 1);
    v->addWidget(surface);
    v->addStretch();
    // Hidden until Begin.
    page->hide();
    return page;
}

// ---------------------------------------------------------------- opening

void frmSafeWizard::LoadControls()
{
    // items_ is kept so a list row can be turned back into a report position (Choices) and an item
    // index into a row (StartWizard).
    items_ = WizardScopeList(c_.report);
    for (const ScopeItem& item : items_) lstCategory_->addItem(Text(item.text));
    lstCategory_->setCurrentIndex(-1);
    // With an empty list no index change is signalled, so Begin is disabled directly.
    begin_->SetEnabled(false);

    const KernelSettings& s = c_.settings;
    // The lock slider's maximum follows the delete slider, so the lock value is set after it.
    sldDelete_->setValue(s.DeleteTag);
    // Set directly because setValue emits nothing when the value does not move: a DeleteTag of 1
    // equals the slider's starting minimum of 1, and the label would stay empty. value() is read
    // back since out-of-range settings are clamped.
    lblDelete_->setText(Text(PercentLabel(sldDelete_->value())));
    sldLock_->setMaximum(LockSliderMaximum(sldDelete_->value()));   // also when the value did not move
    chkLock_->setChecked(s.IsLock);
    // Clamped to the maximum just set, hence value() below.
    sldLock_->setValue(s.LockTag);
    lblLock_->setText(Text(PercentLabel(sldLock_->value())));
    // setChecked emits toggled only on a change, and the box starts unticked, so with IsLock false
    // ShowLockControls would not run.
    ShowLockControls();
    chkFree_->setChecked(s.IsFree);

    // Per attribute: the saved tick, the saved reduction and the slider's default.
    const struct {
        bool on;
        int16_t reduction;
        int slider;
    } opened[] = {{s.IsAttrR, s.AttrR, kReadOnlySliderDefault},
                  {s.IsAttrS, s.AttrS, kSystemSliderDefault},
                  {s.IsAttrH, s.AttrH, kHiddenSliderDefault}};
    for (int a = ReadOnly; a <= Hidden; ++a) {
        const AttributeControls controls = AttributeControlsFor(opened[a].on, opened[a].reduction, opened[a].slider);
        AttributeRow& r = attributeRows_[a];
        {
            // The controls show the opening state; their handlers would change it.
            const QSignalBlocker b1(r.box), b2(r.slider);
            r.box->setChecked(controls.ticked);
            r.slider->setValue(controls.slider);
        }
        (controls.voidChosen ? r.voidChoice : r.reduceChoice)->setChecked(true);
        r.label->setText(Text(PercentLabel(controls.slider)));
        attributes_[a] = controls;
        ShowAttribute(Attribute(a));
    }

    for (QLabel* label : statistics_) SetValueColour(label, ColorOfSetting(s.HiColor));
    // The tab bar is already at General, so no currentChanged fires; ShowPage is called to hide
    // the other two pages, which start out visible.
    tabs_->setCurrentIndex(General);
    ShowPage(General);
}

void frmSafeWizard::StartWizard(int32_t itemIndex)
{
    // show() returns at once; ApplicationModal still blocks input to the program's other windows.
    lstCategory_->setCurrentIndex(ScopeRowOf(items_, itemIndex));
    setWindowModality(Qt::ApplicationModal);
    show();
}

void frmSafeWizard::ShowPage(int page)
{
    for (int p = General; p <= FileAttributes; ++p) {
        pages_[p]->setVisible(p == page);
        // Hidden pages are also disabled, so their controls cannot take the focus or keys.
        pages_[p]->setEnabled(p == page);
    }
}

void frmSafeWizard::ShowAttribute(Attribute a)
{
    const AttributeControls& controls = attributes_[a];
    AttributeRow& r = attributeRows_[a];
    // Reads attributes_ only; the handlers and LoadControls keep it current.
    r.voidChoice->setEnabled(controls.ChoicesEnabled());
    r.reduceChoice->setEnabled(controls.ChoicesEnabled());
    r.slider->setEnabled(controls.SliderEnabled());
    r.label->setEnabled(controls.SliderEnabled());
}

void frmSafeWizard::ShowLockControls()
{
    sldLock_->setEnabled(chkLock_->isChecked());
    lblLock_->setEnabled(chkLock_->isChecked());
}

// ---------------------------------------------------------------- the search

TagWizardChoices frmSafeWizard::Choices() const
{
    TagWizardChoices c;
    c.DeleteTag = int16_t(sldDelete_->value());
    c.IsFree = chkFree_->isChecked();
    c.IsLock = chkLock_->isChecked();
    c.LockTag = int16_t(sldLock_->value());
    // The reduction values come from the model, the ticks from the boxes.
    c.AttrR = attributes_[ReadOnly].value;
    c.AttrS = attributes_[System].value;
    c.AttrH = attributes_[Hidden].value;
    c.IsAttrR = attributeRows_[ReadOnly].box->isChecked();
    c.IsAttrS = attributeRows_[System].box->isChecked();
    c.IsAttrH = attributeRows_[Hidden].box->isChecked();
    const int row = lstCategory_->currentIndex();
    // Scope is 0 with no row, though Begin returns early in that case.
    c.Scope = row >= 0 ? items_[size_t(row)].position : 0;
    return c;
}

void frmSafeWizard::Begin()
{
    // Ignores a second Begin while a search runs, or one without a category.
    if (search_.Searching() || lstCategory_->currentIndex() < 0) return;
    // The choices are read before the settings pages hide.
    const TagWizardChoices choices = Choices();
    begin_->hide();
    tabs_->hide();
    for (QWidget* page : pages_) page->hide();
    searchPage_->show();
    // Default-constructed statistics reset all six values before the search starts.
    StatisticsChanged({});
    search_.Begin(choices);
}

void frmSafeWizard::CloseWizard()
{
    // search_.Close, given the program's messages, decides whether the window may go; when it
    // returns false the wizard stays open.
    if (search_.Close(c_.messages)) hide();
}

void frmSafeWizard::reject()
{
    // Esc routes here instead of QDialog's own reject, so it takes the same path as Close.
    CloseWizard();
}

void frmSafeWizard::closeEvent(QCloseEvent* event)
{
    // Only "&Close" ends the window: the search must hear of it first.
    event->ignore();
    // The event is ignored; the window hides only when the search agrees.
    CloseWizard();
}

void frmSafeWizard::StatisticsChanged(const TagWizardStatistics& s)
{
    const struct {
        int32_t count;
        int64_t bytes;
    } rows[] = {{s.deleteCount, s.deleteBytes}, {s.lockCount, s.lockBytes}, {s.freeCount, s.freeBytes}};
    for (int i = 0; i < 3; ++i) {
        statistics_[2 * i]->setText(Text(TagWizardStatistics::CountLabel(rows[i].count)));
        // The size label also takes the count.
        statistics_[2 * i + 1]->setText(Text(TagWizardStatistics::SizeLabel(rows[i].count, rows[i].bytes)));
    }
}

void frmSafeWizard::StatusText(std::string_view text)
{
    lblStatus_->setText(Text(text));
}

void frmSafeWizard::ProcessEvents()
{
    // Lets the window repaint and take input while the search runs; a click on Begin then meets
    // the Searching() guard, and a close meets search_.Close.
    QCoreApplication::processEvents();
}

} // namespace vl::report
