// The control gallery: every control of the library and the kernel's message dialog, splash
// and About window, each in its looks (normal, hover, pressed, disabled). With --state NAME
// it shows one of them alone, for screenshots; --list names the states.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>
#include <QTimer>
#include <functional>
#include <map>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "controls/Caption.h"
#include "controls/MenuBar.h"
#include "controls/Pgs.h"
#include "controls/Pie.h"
#include "controls/PieCheckbox.h"
#include "kernel/Messages.h"
#include "kernel/frmMsgBox.h"
#include "kernel/frmSplash.h"
#include "platform/VersionNote.h"

using namespace orlunde;

namespace {

// Draws a filled, antialiased circle on a transparent square, with an outline 150 % darker. The
// 1.5 px inset keeps the outline inside the image: the default 16 px swatch gets a 13 px circle.
QImage Swatch(QColor color, int size = 16)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(color.darker(150));
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    return img;
}

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #333; font-size: 8pt;"));
    return label;
}

// The order is load-bearing: Buttons casts its column index to Look. Columns 0 to 4 become Normal,
// Hover, Pressed, Disabled and Focused, in the same order as its header captions.
enum class Look { Normal, Hover, Pressed, Disabled, Focused };

// Builds one Btn with its style, caption, value and optional picture, then puts it in the given
// look. Hover, Pressed and Focused are deferred with a zero-time timer. They run only once the
// event loop starts, which comes after main has shown the window.
Btn* MakeButton(QWidget* parent, Btn::ButtonStyles style, const QString& caption, Look look, bool value = false,
                const QImage& picture = {})
{
    auto* btn = new Btn(parent);
    btn->SetButtonStyle(style);
    btn->SetCaption(caption);
    btn->SetValue(value);
    if (!picture.isNull()) btn->SetPicture(picture);
    switch (look) {
    case Look::Normal:
        break;
    case Look::Disabled:
        btn->SetEnabled(false);
        break;
    case Look::Hover:
        // The glow as the mouse holds still over it: faded in, pulsing.
        btn->SetCursorSource([btn] { return btn->mapToGlobal(QPoint(5, 5)); });
        QTimer::singleShot(0, btn, [btn] {
            btn->MouseOver();
            // The loop is capped at 40 ticks, so it ends even if the button never reaches
            // kPulsing.
            for (int i = 0; i < 40 && btn->AnimMode() != Btn::kPulsing; ++i) btn->AnimationTick();
        });
        break;
    case Look::Pressed:
        // This click stays visible because main sets a press delay of 1000000 for the overview and
        // for "buttons".
        QTimer::singleShot(0, btn, [btn] { btn->DoClick(); });
        break;
    case Look::Focused:
        QTimer::singleShot(0, btn, [btn] { btn->setFocus(Qt::TabFocusReason); });
        break;
    }
    return btn;
}

// Row 0 holds the look captions and column 0 the row names. Each button goes into cell (row + 1,
// column + 1), so the grid is seven rows by five looks.
QWidget* Buttons()
{
    auto* page = new QWidget;
    page->setWindowTitle(QStringLiteral("Btn"));
    auto* grid = new QGridLayout(page);
    const QStringList looks = {"normal", "hover", "pressed", "disabled", "focus (last row)"};
    for (int c = 0; c < looks.size(); ++c) grid->addWidget(Caption(looks[c], page), 0, c + 1);
    const QImage icon = Swatch(QColor(255, 160, 40));
    struct Row {
        QString name;
        Btn::ButtonStyles style;
        QString caption;
        bool value;
        QImage picture;
    };
    // Both "&&" rows show a doubled ampersand: in the caption of the Btn "Save && Exit", and in
    // the QLabel row name.
    const QList<Row> rows = {
        {"Normal", Btn::ButtonStyles::Normal, "&Yes", false, {}},
        {"Normal, picture", Btn::ButtonStyles::Normal, "&Scan", false, icon},
        {"Normal, &&", Btn::ButtonStyles::Normal, "Save && Exit", false, {}},
        {"Round", Btn::ButtonStyles::Round, "", false, Swatch(QColor(80, 200, 255), 15)},
        {"CheckBox off", Btn::ButtonStyles::CheckBox, "", false, {}},
        {"CheckBox on", Btn::ButtonStyles::CheckBox, "", true, {}},
        // Last: of the buttons the focused look is given, the last one keeps the focus.
        {"Normal, long", Btn::ButtonStyles::Normal, "&Hide Legend", false, {}},
    };
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(Caption(rows[r].name, page), r + 1, 0);
        for (int c = 0; c < looks.size(); ++c)
            grid->addWidget(MakeButton(page, rows[r].style, rows[r].caption, static_cast<Look>(c), rows[r].value,
                                       rows[r].picture),
                            r + 1, c + 1);
    }
    page->setStyleSheet(QStringLiteral("background: #d8d8dc;"));
    return page;
}

// Four bars use the default range at 0, 35, 70 and 100, captioned for example "Progress 35". A
// fifth bar has its own four colours and a range of 20..60, with its progress set to 50.
QWidget* Progress()
{
    auto* page = new QWidget;
    page->setWindowTitle(QStringLiteral("Pgs"));
    auto* grid = new QGridLayout(page);
    const double values[] = {0, 35, 70, 100};
    for (int i = 0; i < 4; ++i) {
        auto* bar = new Pgs(page);
        bar->setFixedSize(240, 17);
        bar->SetProgress(values[i]);
        grid->addWidget(Caption(QStringLiteral("Progress %1").arg(values[i]), page), i, 0);
        grid->addWidget(bar, i, 1);
    }
    auto* custom = new Pgs(page);
    custom->setFixedSize(240, 17);
    custom->SetBackcolor(RefFromColor(QColor(40, 40, 48)));
    custom->SetForeColor1(RefFromColor(QColor(0, 60, 160)));
    custom->SetForeColorMid(RefFromColor(QColor(0, 160, 255)));
    custom->SetForeColor2(RefFromColor(QColor(220, 250, 255)));
    custom->SetMin(20);
    custom->SetMax(60);
    custom->SetProgress(50);
    grid->addWidget(Caption(QStringLiteral("own colours, 50 of 20..60"), page), 4, 0);
    grid->addWidget(custom, 4, 1);
    return page;
}

// Shows a pie of five shares summing to 100, with a PieCheckbox legend beside it and a label that
// follows the slice under the mouse.
QWidget* Charts()
{
    auto* page = new QWidget;
    page->setWindowTitle(QStringLiteral("Pie"));
    page->setStyleSheet(QStringLiteral("background: #e4e4e8;"));
    auto* grid = new QGridLayout(page);
    auto* pie = new Pie(page);
    pie->SetBackcolor(RefFromColor(QColor(228, 228, 232)));
    pie->CreatePie({45, 25, 15, 10, 5}, 260, 140, 24);
    grid->addWidget(pie, 0, 0, 5, 1);
    const char* titles[] = {"Temporary files", "Browser caches", "Logs", "Backups", "Other"};
    const int shares[] = {45, 25, 15, 10, 5};
    for (int i = 0; i < 5; ++i) {
        auto* entry = new PieCheckbox(page);
        entry->SetTitle(QString::fromLatin1(titles[i]));
        entry->SetPercent(shares[i]);
        // The file counts are the share times 37, so 45 gives "1665 files".
        entry->SetInfo(QStringLiteral("%1 files").arg(shares[i] * 37));
        // The swatch colour is read from FaceColors after CreatePie, taking index i. Each legend
        // picture therefore uses the colour at the same index as its share.
        entry->SetPicture(Swatch(ColorFromRef(pie->FaceColors()[i]), 32));
        entry->SetBackcolor(RefFromColor(QColor(90, 96, 110)));
        // Only the fourth entry, "Backups", starts unchecked.
        entry->SetValue(i != 3);
        grid->addWidget(entry, i, 1);
    }
    auto* hover = new QLabel(QStringLiteral("Slice under the mouse: none"), page);
    // The label shows the slice index sent with MouseOverPiePiece and goes back to "none" on
    // MouseOutPiePiece.
    QObject::connect(pie, &Pie::MouseOverPiePiece, hover,
                     [hover](int index) { hover->setText(QStringLiteral("Slice under the mouse: %1").arg(index)); });
    QObject::connect(pie, &Pie::MouseOutPiePiece, hover,
                     [hover] { hover->setText(QStringLiteral("Slice under the mouse: none")); });
    grid->addWidget(hover, 5, 0, 1, 2);
    return page;
}

// Clears every item and rebuilds the list on each call, so opening a header never shows stale
// items. Header 1 gets a list with a "recent" submenu. Any other value gets check items, a "sort"
// submenu and one disabled item. In both lists the item at index 2 is the one with a submenu.
void FillItems(MenuBar* bar, int header)
{
    bar->ClearAll();
    const QImage icon = Swatch(QColor(255, 170, 0));
    if (header == 1) {
        bar->Item().Add("", "new", 0, "&New scan...", icon);
        bar->Item().Add("", "open", 0, "&Open report", Swatch(QColor(0, 160, 255)));
        bar->Item().Add("", "recent", 0, "&Recent reports");
        bar->Item().Add("recent", "r1", 0, "Monday's scan");
        bar->Item().Add("recent", "r2", 0, "Drive D:");
        bar->Item().Add("", "exit", 1, "E&xit");
    } else {
        bar->Item().Add("", "legend", 0, "Show &legend", {}, true);
        bar->Item().Add("", "status", 0, "Show &status bar", {}, true);
        bar->Item().Add("", "sort", 0, "S&ort by");
        bar->Item().Add("sort", "name", 0, "Name", {}, true);
        bar->Item().Add("sort", "size", 0, "Size");
        // Add returns the new item, which is how "Hidden files" gets greyed out after it is added.
        auto* hidden = bar->Item().Add("", "hidden", 0, "Hidden files");
        hidden->Enabled = false;
    }
}

// A window with the bar; `open` opens header 1's popup with its submenu and `style` sets the look.
QWidget* Menus(MenuStyles style, bool open)
{
    auto* page = new QWidget;
    page->setWindowTitle(QStringLiteral("MenuBar"));
    page->resize(420, 240);
    page->setStyleSheet(QStringLiteral("background: #5a6070;"));
    auto* bar = new MenuBar(page);
    bar->setGeometry(0, 0, 420, 25);
    bar->SetMenuStyle(style);
    bar->SetAccessKeyColor(RefFromColor(QColor(0, 120, 0)));
    bar->SetMenuBackColor(RefFromColor(QColor(236, 238, 244)));
    bar->SetMenuTextColor(RefFromColor(QColor(10, 20, 60)));
    bar->SetMenuTextInvertColor(RefFromColor(QColor(245, 235, 195)));
    bar->MenuHeader().Add("file", "&File");
    bar->MenuHeader().Add("edit", "&Edit", false);
    bar->MenuHeader().Add("view", "&View");
    bar->MenuHeader().Add("help", "&Help");
    // Only header 1 has its own list. Every other header, including the disabled one, is mapped to
    // 3 and gets the check-item list.
    QObject::connect(bar, &MenuBar::MenuHeaderClick, bar, [bar](int h, int x, int y) {
        FillItems(bar, h == 1 ? 1 : 3);
        bar->PopUpMenu(x, y);
    });
    if (open) {
        // After 300 ms it sends 'v' for the check style and 'f' otherwise, the letters marked in
        // "&View" and "&File". It does nothing if no popup opened. Otherwise it sends a mouse move
        // to the centre of row 2 of the first popup, which is the submenu item in either list.
        QTimer::singleShot(300, bar, [bar, style] {
            bar->ForwardKeyKeyUp(style == MenuStyles::CheckMenu ? 'v' : 'f');
            if (bar->OpenMenus().isEmpty()) return;
            frmMenu* top = bar->OpenMenus()[0];
            const int row = 2;   // the item with a submenu
            QMouseEvent move(QEvent::MouseMove, QPointF(top->Layout().rows[row].rect.center()),
                             QPointF(top->mapToGlobal(top->Layout().rows[row].rect.center())), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(top, &move);
        });
    }
    return page;
}

// Quits the application when the dialog finishes, so a dialog state ends once it is answered. The
// tag is set before ProvokeDlg so the dialog has it when it is provoked.
vl::frmMsgBox* MessageDialog(int flag, uint32_t tag, const QString& text, const QString& title)
{
    auto* box = new vl::frmMsgBox;
    box->msgTag = tag;
    QObject::connect(box, &QDialog::finished, qApp, &QApplication::quit);
    box->ProvokeDlg(flag, text, title);
    return box;
}

// Each picture is looked for as a fixed file name in the given folder. If no folder is given or a
// file fails to load, the splash and the orlunde picture are drawn instead. The timer picture has
// no fallback and stays null.
vl::SplashPictures Pictures(const QString& folder)
{
    vl::SplashPictures pictures;
    if (!folder.isEmpty()) {
        pictures.splash.load(QDir(folder).filePath(QStringLiteral("splash.png")));
        pictures.orlunde.load(QDir(folder).filePath(QStringLiteral("orlunde.png")));
        pictures.timer.load(QDir(folder).filePath(QStringLiteral("timer.png")));
    }
    if (pictures.splash.isNull()) {
        // The fallback splash is 300 by 462, with a vertical gradient from dark blue at the top to
        // near black at the bottom.
        pictures.splash = QImage(300, 462, QImage::Format_RGB32);
        QPainter p(&pictures.splash);
        QLinearGradient sky(0, 0, 0, 462);
        sky.setColorAt(0, QColor(24, 56, 120));
        sky.setColorAt(1, QColor(4, 10, 30));
        p.fillRect(pictures.splash.rect(), sky);
        QFont font = ControlFont(true);
        font.setPixelSize(30);
        p.setFont(font);
        p.setPen(QColor(230, 240, 255));
        p.drawText(QRect(0, 90, 300, 80), Qt::AlignCenter, QStringLiteral("Velmora\nProfessional"));
    }
    // The fallback orlunde picture is transparent, with only its text drawn.
    if (pictures.orlunde.isNull()) {
        pictures.orlunde = QImage(295, 53, QImage::Format_ARGB32);
        pictures.orlunde.fill(Qt::transparent);
        QPainter p(&pictures.orlunde);
        QFont font = ControlFont(true);
        font.setPixelSize(18);
        p.setFont(font);
        p.setPen(QColor(255, 200, 80));
        p.drawText(pictures.orlunde.rect(), Qt::AlignCenter, QStringLiteral("orlunde interface"));
    }
    return pictures;
}

// Takes the title from kProgramTitle and the version from OwnVersion, narrowing the major, minor
// and revision parts to int. The last field is left empty.
vl::SplashInfo Info()
{
    const auto version = vl::platform::OwnVersion();
    return {QString::fromStdString(std::string(vl::kProgramTitle)), static_cast<int>(version.major),
            static_cast<int>(version.minor), static_cast<int>(version.revision), QString()};
}

} // namespace

// Unknown arguments are ignored. "--state" and "--pictures" only take effect when a value follows;
// a trailing one is dropped.
int main(int argc, char** argv)
{
    QString state, pictures;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--state" && i + 1 < argc) state = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--pictures" && i + 1 < argc) pictures = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--list") list = true;
    }
    // Long enough to make the "msgbox-skip" dialog wrap across several lines.
    const QString longText = QStringLiteral(
        "Some of the files tagged for deletion are in use by programs that are running now. Removing them may make "
        "those programs misbehave until they are started again. Close the programs first for the best result.");
    // Made only when chosen, so listing them needs no display.
    const std::map<QString, std::function<QWidget*()>> states = {
        {"buttons", Buttons},
        {"progress", Progress},
        {"pie", Charts},
        {"menubar", [] { return Menus(MenuStyles::BigMenu, false); }},
        {"menu-big", [] { return Menus(MenuStyles::BigMenu, true); }},
        {"menu-small", [] { return Menus(MenuStyles::SmallMenu, true); }},
        {"menu-check", [] { return Menus(MenuStyles::CheckMenu, true); }},
        {"msgbox-message", [] { return MessageDialog(1, 0, QStringLiteral("The scan has finished."), QString()); }},
        {"msgbox-question",
         [] { return MessageDialog(0, 0, QStringLiteral("Remove the 212 files tagged for deletion?"), QString()); }},
        {"msgbox-skip", [longText] { return MessageDialog(0, 12, longText, QStringLiteral("Files in use")); }},
        {"msgbox-message-skip",
         [] { return MessageDialog(1, 5, QStringLiteral("Locked files are kept in the report."), QString()); }},
        {"splash", [pictures] { return new vl::frmSplash(Pictures(pictures), Info(), false); }},
        {"about", [pictures] { return new vl::frmSplash(Pictures(pictures), Info(), true); }},
    };
    // The names are printed in the map's key order, which is sorted. This happens before any
    // QApplication is made.
    if (list) {
        for (const auto& entry : states) QTextStream(stdout) << entry.first << '\n';
        return 0;
    }
    // An unknown state ends with exit code 2 before any window or application is created.
    if (!state.isEmpty() && states.find(state) == states.end()) {
        QTextStream(stderr) << "Unknown state \"" << state << "\"; --list names them.\n";
        return 2;
    }

    QApplication app(argc, argv);
    // The pressed look stays in the overview; a chosen state clicks as usual.
    Btn::SetPressDelay(state.isEmpty() || state == "buttons" ? 1000000 : 200);
    if (!state.isEmpty()) {
        // at cannot throw here: an unknown name has already returned 2.
        QWidget* shown = states.at(state)();
        // Dialogs place themselves (centred); pages go to the corner.
        if (!qobject_cast<QDialog*>(shown)) shown->move(20, 20);
        shown->show();
        return app.exec();
    }
    // Everything at once.
    auto* all = new QWidget;
    all->setWindowTitle(QStringLiteral("Control gallery"));
    auto* grid = new QGridLayout(all);
    grid->addWidget(Buttons(), 0, 0);
    grid->addWidget(Progress(), 1, 0);
    grid->addWidget(Charts(), 0, 1, 2, 1);
    QWidget* menus = Menus(MenuStyles::BigMenu, false);
    menus->setMinimumSize(420, 120);
    grid->addWidget(menus, 2, 0, 1, 2);
    all->move(10, 10);
    all->show();
    return app.exec();
}
