/*
 * A dialog that lists the report's lock list paths, sorted, with several selectable at once.
 * ShowList refills the list from the report's locks every time and shows the window
 * application-modal. Remove only deletes items from the widget; Okay hands the remaining texts to
 * UpdateHiddenInfo and closes, while Cancel just closes, so removals made there are lost and the
 * next ShowList starts from the lock list again.
 */
#include "report/frmHiddenList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "kernel/KernelPictures.h"
#include "report/ScanReport.h"

namespace vl::report {
namespace {

// The busy pointer while the list is filled or handed back, restored however the work ends.
struct BusyPointer {
    // Set on construction and restored on destruction, so the cursor comes back even if filling or
    // handing back throws.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

} // namespace

frmHiddenList::frmHiddenList(ScanReport& report, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), report_(report)
{
    setWindowTitle(QStringLiteral("File Lock Tag List"));
    setWindowIcon(ProgramIcon());
    setFont(orlunde::ControlFont());

    lstHidden_ = new QListWidget(this);
    lstHidden_->setAccessibleName(QStringLiteral("Locked files"));
    lstHidden_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The rows show sorted whatever order the lock list has; Items returns them in shown order.
    lstHidden_->setSortingEnabled(true);
    lstHidden_->setFixedSize(440, 240);

    remove_ = new orlunde::Btn(this);
    remove_->SetCaption(QStringLiteral("&Remove"));
    okay_ = new orlunde::Btn(this);
    okay_->SetCaption(QStringLiteral("&Okay"));
    cancel_ = new orlunde::Btn(this);
    cancel_->SetCaption(QStringLiteral("&Cancel"));
    connect(remove_, &orlunde::Btn::Click, this, [this] { Remove(); });
    connect(okay_, &orlunde::Btn::Click, this, [this] { Okay(); });
    connect(cancel_, &orlunde::Btn::Click, this, [this] { close(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remove_);
    buttons->addStretch();
    buttons->addWidget(okay_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstHidden_);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());
}

void frmHiddenList::ShowList()
{
    {
        // The inner block ends the busy pointer before the window is shown.
        const BusyPointer busy;
        lstHidden_->clear();
        for (const std::string& path : report_.Locks().Entries())
            lstHidden_->addItem(QString::fromUtf8(path.data(), qsizetype(path.size())));
    }
    setWindowModality(Qt::ApplicationModal);
    show();
}

QStringList frmHiddenList::Items() const
{
    QStringList items;
    for (int row = 0; row < lstHidden_->count(); ++row) items << lstHidden_->item(row)->text();
    return items;
}

void frmHiddenList::Remove()
{
    // Deleting a QListWidgetItem takes it out of its list.
    qDeleteAll(lstHidden_->selectedItems());
}

void frmHiddenList::Okay()
{
    // Hidden first so the window is gone while the report processes the paths; the busy pointer
    // ends before close.
    hide();
    {
        const BusyPointer busy;
        std::vector<std::string> paths;
        for (const QString& item : Items()) paths.push_back(item.toStdString());
        report_.UpdateHiddenInfo(paths);
    }
    close();
}

} // namespace vl::report
