/*
 * Exercises the Btn control through Qt Test and checks several areas: how a caption is parsed into
 * shown text, an access key and positioned parts; clicks by mouse, Alt key and DoClick; the
 * delayed check-box click; the disabled and input-ignoring states; and the hover glow. The glow
 * animation is stepped by hand with AnimationTick while an injected cursor source stands in for
 * the real mouse. Further tests cover the host's sound hook, the focus mark, the Alt-key lookup in
 * CheckPress, property persistence and the control factory. The init slot sets the press delay to
 * zero before every test so Click is raised at once, and tests that change static hooks put them
 * back before returning.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "controls/Btn.h"
#include "controls/ControlFactory.h"
#include "controls/MenuBar.h"
#include "controls/Pgs.h"
#include "controls/Pie.h"
#include "controls/PieCheckbox.h"

using namespace orlunde;

namespace {

// Sum of all colour channels: a measure of how light a look is.
qint64 Lightness(const QImage& image)
{
    // A 71 by 22 face of pure white sums to 71*22*765 = 1,194,930, and qint64 leaves room for
    // larger images, so a lighter or darker look shows as a larger or smaller total.
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            sum += qRed(px) + qGreen(px) + qBlue(px);
        }
    return sum;
}

// The pressed and glowing looks are checked by this one value rising above the resting face's, and
// a finished fade-out by its return to the resting value.
int Blue(const QImage& image)
{
    // A pixel of the face away from the caption and the corners.
    return qBlue(image.pixel(3, 10));
}

} // namespace

// Qt Test runs each private slot as one test function, and a slot ending in _data supplies the
// rows for the slot of the same name.
class BtnTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function, so a test that raises the delay, as the check-box one does,
    // cannot leak it into later tests.
    void init() { Btn::SetPressDelay(0); }

    // A doubled ampersand shows as one literal '&', a single '&' before a letter marks the access
    // key (the last one wins), and a trailing '&' has no letter so gives no key; a key splits the
    // caption into three parts (before, key, after), otherwise there is one part. In "&&&x" the
    // first pair becomes '&' and "&x" marks x, giving "&x".
    void captionLayout_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("parts");
        QTest::newRow("doubled ampersand") << "Save && Exit" << "Save & Exit" << "" << 1;
        QTest::newRow("leading key") << "&Yes" << "Yes" << "Y" << 3;
        QTest::newRow("inner key") << "E&xit" << "Exit" << "x" << 3;
        QTest::newRow("last ampersand wins") << "a&b&c" << "abc" << "c" << 3;
        QTest::newRow("trailing ampersand") << "End&" << "End" << "" << 1;
        QTest::newRow("literal then key") << "&&&x" << "&x" << "x" << 3;
        QTest::newRow("default caption") << "&Okay" << "Okay" << "O" << 3;
    }
    void captionLayout()
    {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(QString, key);
        QFETCH(int, parts);
        Btn btn;
        btn.SetCaption(caption);
        QCOMPARE(btn.ShownCaption(), shown);
        // AccessKey yields a character; a null one is turned into a null QString, which compares
        // equal to the empty "" column.
        QCOMPARE(btn.AccessKey().isNull() ? QString() : QString(btn.AccessKey()), key);
        QCOMPARE(btn.CaptionParts().size(), parts);
        QString joined;
        for (const auto& part : btn.CaptionParts()) joined += part.text;
        QCOMPARE(joined, shown);
        // The parts follow each other left to right and the text is centred on the face.
        const auto& p = btn.CaptionParts();
        const QFontMetrics fm(btn.font());
        // With a key, each part starts where the advance of the text before it ends, so the three
        // parts draw as one unbroken string.
        if (parts == 3) {
            QCOMPARE(p[1].x, p[0].x + fm.horizontalAdvance(p[0].text));
            QCOMPARE(p[2].x, p[1].x + fm.horizontalAdvance(p[1].text));
        }
        // The caption is centred across the 71-pixel face, with one pixel allowed for integer
        // rounding; text 41 pixels wide would start at (71 - 41) / 2 = 15.
        QVERIFY(qAbs(p[0].x - (71 - fm.horizontalAdvance(shown)) / 2) <= 1);
    }

    void pictureShiftsCaptionByHalfItsWidth()
    {
        Btn btn;
        btn.SetCaption(QStringLiteral("Go"));
        const int plain = btn.CaptionParts()[0].x;
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        btn.SetPicture(icon);
        // A 16-pixel picture moves the caption right by half its width, 8 pixels.
        QCOMPARE(btn.CaptionParts()[0].x, plain + 8);
    }

    // "&Yes" answers Alt+Y, while "Save && Exit" has only a literal ampersand, so neither Alt+S
    // nor Alt+E clicks it; the window must be active for the key events to reach it.
    void accessKeyClicksWithAlt()
    {
        QWidget window;
        auto* yes = new Btn(&window);
        yes->SetCaption(QStringLiteral("&Yes"));
        auto* both = new Btn(&window);
        both->move(80, 0);
        both->SetCaption(QStringLiteral("Save && Exit"));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy yesClicks(yes, &Btn::Click), bothClicks(both, &Btn::Click);
        QTest::keyClick(&window, Qt::Key_Y, Qt::AltModifier);
        QCOMPARE(yesClicks.size(), 1);
        QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
        QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
        QCOMPARE(bothClicks.size(), 0);
    }

    // With a 200 ms delay the pressed look appears at once while Click waits; when Click arrives
    // the value has already flipped, and it carries the client point and the same point in screen
    // coordinates.
    void checkBoxFlipsValueBeforeClickAfterPressedLook()
    {
        Btn::SetPressDelay(200);
        Btn btn;
        btn.SetButtonStyle(Btn::ButtonStyles::CheckBox);
        btn.show();
        const QImage normal = btn.Face();
        QList<bool> valueSeen;
        QList<QList<int>> args;
        connect(&btn, &Btn::Click, &btn, [&](int x, int y, int sx, int sy) {
            valueSeen.append(btn.Value());
            args.append({x, y, sx, sy});
        });
        QTest::mouseClick(&btn, Qt::LeftButton, {}, QPoint(12, 9));
        // The pressed look holds before the host hears of the click.
        QCOMPARE(btn.AnimMode(), Btn::kPressed);
        QVERIFY(valueSeen.isEmpty());
        QVERIFY(Blue(btn.Face()) > Blue(normal));
        // QTRY_COMPARE keeps processing events until the delayed Click has been raised or its
        // timeout runs out.
        QTRY_COMPARE(valueSeen.size(), 1);
        QCOMPARE(valueSeen[0], true);
        QCOMPARE(args[0][0], 12);
        QCOMPARE(args[0][1], 9);
        const QPoint screen = btn.mapToGlobal(QPoint(12, 9));
        QCOMPARE(args[0][2], screen.x());
        QCOMPARE(args[0][3], screen.y());
        QCOMPARE(btn.AnimMode(), Btn::kIdle);
        // A tick shows only in the checked look.
        QVERIFY(Lightness(btn.Face()) > Lightness(normal));
    }

    // A disabled button ignores hover, mouse, Alt key and DoClick alike, keeps its glow at 0 and
    // draws darker, with no channel of any pixel above 160.
    void disabledButtonRaisesNothingAndLooksDarker()
    {
        QWidget window;
        auto* btn = new Btn(&window);
        btn->SetCaption(QStringLiteral("&Delete"));
        const QImage enabledLook = btn->Face();
        btn->SetEnabled(false);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy clicks(btn, &Btn::Click), overs(btn, &Btn::Over);
        // The cursor source reports a point inside the button, so MouseOver would count as a hover
        // if the button were enabled.
        btn->SetCursorSource([btn] { return btn->mapToGlobal(QPoint(5, 5)); });
        btn->MouseOver();
        QTest::mouseClick(btn, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
        btn->DoClick();
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(overs.size(), 0);
        QCOMPARE(btn->Glow(), 0);
        const QImage grey = btn->Face();
        QVERIFY(Lightness(grey) < Lightness(enabledLook));
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) {
                const QRgb px = grey.pixel(x, y);
                QVERIFY(qRed(px) <= 160 && qGreen(px) <= 160 && qBlue(px) <= 160);
            }
    }

    // Unlike a disabled button, one that ignores input keeps its normal look, yet DoClick still
    // raises nothing.
    void ignoreInputShowsNormallyButDoesNotClick()
    {
        Btn btn;
        const QImage look = btn.Face();
        btn.SetIgnoreInput(true);
        QSignalSpy clicks(&btn, &Btn::Click);
        btn.DoClick();
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(btn.Face(), look);
    }

    // Assuming fade-in steps of 8 capped at 255, the expected 31 ticks agree: 8 + 30*8 = 248, and
    // the 31st tick reaches 255. The pulse then falls by 4 each tick, 255 - 24*4 = 159, and turns
    // upward to 163.
    void hoverFadesInPulsesAndFadesOutOnLeave()
    {
        Btn btn;
        btn.show();
        bool inside = true;
        // The captured flag lets the test move the reported cursor in or out without a real mouse.
        btn.SetCursorSource([&] { return btn.mapToGlobal(inside ? QPoint(30, 10) : QPoint(200, 200)); });
        QSignalSpy overs(&btn, &Btn::Over), leaves(&btn, &Btn::Leave);
        const int restingBlue = Blue(btn.Face());

        btn.MouseOver();
        QCOMPARE(overs.size(), 1);
        QCOMPARE(btn.AnimMode(), Btn::kFadingIn);
        QCOMPARE(btn.Glow(), 8);
        QVERIFY(btn.AnimationRunning());
        btn.MouseOver();   // already glowing: no second Over
        QCOMPARE(overs.size(), 1);
        int ticks = 0;
        // The cap of 100 ticks stops a stuck animation from hanging the run.
        while (btn.AnimMode() == Btn::kFadingIn && ticks < 100) {
            btn.AnimationTick();
            ++ticks;
        }
        QCOMPARE(btn.AnimMode(), Btn::kPulsing);
        QCOMPARE(btn.Glow(), 255);
        QCOMPARE(ticks, 31);
        QVERIFY(Blue(btn.Face()) > restingBlue);
        // The pulse falls by 4 to 159 and turns.
        for (int i = 0; i < 24; ++i) btn.AnimationTick();
        QCOMPARE(btn.Glow(), 159);
        btn.AnimationTick();
        QCOMPARE(btn.Glow(), 163);
        QCOMPARE(leaves.size(), 0);

        inside = false;
        // Once the cursor source reports a point outside, the next tick raises Leave once and
        // starts the fade-out.
        btn.AnimationTick();
        QCOMPARE(leaves.size(), 1);
        QCOMPARE(btn.AnimMode(), Btn::kFadingOut);
        ticks = 0;
        while (btn.AnimationRunning() && ticks < 100) {
            btn.AnimationTick();
            ++ticks;
        }
        QCOMPARE(btn.AnimMode(), Btn::kIdle);
        QCOMPARE(btn.Glow(), 0);
        QCOMPARE(leaves.size(), 1);
        QCOMPARE(Blue(btn.Face()), restingBlue);
    }

    // The event name "fadeout" is matched in any letter case, and any other text, including an
    // empty one, leaves the button idle.
    void raiseUserEventFadeOut_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("fades");
        QTest::newRow("upper") << "FADEOUT" << true;
        QTest::newRow("lower") << "fadeout" << true;
        QTest::newRow("mixed") << "FadeOut" << true;
        QTest::newRow("other") << "fade" << false;
        QTest::newRow("empty") << "" << false;
    }
    void raiseUserEventFadeOut()
    {
        QFETCH(QString, event);
        QFETCH(bool, fades);
        Btn btn;
        // The cursor lies outside the button, so nothing keeps it glowing after the event.
        btn.SetCursorSource([&] { return btn.mapToGlobal(QPoint(200, 200)); });
        btn.RaiseUserEvent(event);
        QCOMPARE(btn.AnimMode(), fades ? Btn::kFadingOut : Btn::kIdle);
        QCOMPARE(btn.Glow(), fades ? 251 : 0);
        QCOMPARE(btn.AnimationRunning(), fades);
    }

    // Playback goes through the static player hook, and only when a click sound is set; both
    // statics are cleared at the end so later tests hear nothing.
    void clickPlaysTheSoundThroughTheHostsPlayer()
    {
        QStringList played;
        Btn::SetSoundPlayer([&](const QString& path) { played.append(path); });
        Btn btn;
        btn.DoClick();
        QVERIFY(played.isEmpty());   // no sound in the scheme: nothing is played
        Btn::SetClickSound(QStringLiteral("C:\\sounds\\nav.wav"));
        btn.DoClick();
        QCOMPARE(played, QStringList{QStringLiteral("C:\\sounds\\nav.wav")});
        Btn::SetClickSound(QString());
        Btn::SetSoundPlayer(nullptr);
    }

    // The focused button shows a dotted line in the palette's highlight colours, a captioned
    // face along its inner panel and a round one along its rim; it goes with the focus.
    void focusMarkFollowsThePaletteAndTheFocus_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("captioned") << int(Btn::ButtonStyles::Normal);
        QTest::newRow("round") << int(Btn::ButtonStyles::Round);
        QTest::newRow("check") << int(Btn::ButtonStyles::CheckBox);
    }
    void focusMarkFollowsThePaletteAndTheFocus()
    {
        QFETCH(int, style);
        // Counting pixels of these two colours therefore finds only the focus mark.
        const QColor dots(255, 0, 255), gaps(255, 255, 0);   // colours no face is drawn in
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Highlight, dots);
        palette.setColor(QPalette::HighlightedText, gaps);
        window.setPalette(palette);
        // The second button sits at x = 80, just past the first one's 71-pixel width.
        Btn* buttons[2] = {new Btn(&window), new Btn(&window)};
        buttons[1]->move(80, 0);
        for (Btn* button : buttons) {
            button->SetButtonStyle(static_cast<Btn::ButtonStyles>(style));
            button->SetCaption(QStringLiteral("&Wide Caption"));
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // How many dots and gaps the button shows, the fewer of the two.
        const auto marked = [&](Btn* button) {
            const QImage look = button->grab().toImage();
            int dotted = 0, gapped = 0;
            for (int y = 0; y < look.height(); ++y)
                for (int x = 0; x < look.width(); ++x) {
                    dotted += look.pixelColor(x, y) == dots;
                    gapped += look.pixelColor(x, y) == gaps;
                }
            // Taking the fewer of the two means both highlight colours must show before the mark
            // counts.
            return std::min(dotted, gapped);
        };
        buttons[0]->setFocus(Qt::TabFocusReason);
        QVERIFY(marked(buttons[0]) >= 10);
        QCOMPARE(marked(buttons[1]), 0);
        QTest::keyClick(&window, Qt::Key_Tab);
        QVERIFY(buttons[1]->hasFocus());
        QCOMPARE(marked(buttons[0]), 0);
        QVERIFY(marked(buttons[1]) >= 10);
    }

    // In the shift column, 4 stands for Alt alone, 0 for no modifier and 5 for Alt with Shift,
    // which is rejected. Expected values index the five captions, or -1 when no button matches.
    void checkPress_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("expected");
        QTest::newRow("alt F") << int('F') << 4 << 1;
        QTest::newRow("alt lower f") << int('f') << 4 << 1;
        QTest::newRow("no alt") << int('F') << 0 << -1;
        QTest::newRow("alt and shift") << int('F') << 5 << -1;
        QTest::newRow("hidden button skipped") << int('H') << 4 << -1;
        QTest::newRow("doubled ampersand is no key") << int('A') << 4 << -1;
        QTest::newRow("disabled skipped, later match") << int('X') << 4 << 4;
    }
    void checkPress()
    {
        QFETCH(int, key);
        QFETCH(int, shift);
        QFETCH(int, expected);
        QWidget window;
        QList<Btn*> buttons;
        QList<QLabel*> labels;
        // The captions are given to the labels, not the buttons, so CheckPress finds each key in
        // the label at the same index as its button.
        const QStringList captions = {"&Delete", "&Free", "&Hide", "&&Amp", "E&xit"};
        for (const QString& caption : captions) {
            buttons.append(new Btn(&window));
            labels.append(new QLabel(caption, &window));
        }
        window.show();
        // "&Hide" belongs to a button hidden while the window is visible, so Alt+H finds nothing.
        buttons[2]->hide();
        // A disabled button put in front, whose label "E&xtra" also has key x, must be skipped so
        // that Alt+X reaches "E&xit". The prepend shifts every expected index up by one.
        auto* disabledFirst = new Btn(&window);
        disabledFirst->SetEnabled(false);
        buttons.prepend(disabledFirst);
        labels.prepend(new QLabel(QStringLiteral("E&xtra"), &window));
        const int index = Btn::CheckPress(buttons, labels, key, shift);
        QCOMPARE(index, expected < 0 ? -1 : expected + 1);
        // The matched button's Tag is set to "sel", and every other Tag stays empty.
        if (index >= 0) QCOMPARE(buttons[index]->Tag, QStringLiteral("sel"));
        for (int i = 0; i < buttons.size(); ++i)
            if (i != index) QVERIFY(buttons[i]->Tag.isEmpty());
    }

    // A button left at its defaults writes an empty bag, and its 71 by 22 size is restored after a
    // host resize.
    void propertiesPersistOnlyWhatDiffers()
    {
        Btn fresh;
        QVERIFY(fresh.WriteProperties().isEmpty());
        QCOMPARE(fresh.size(), QSize(71, 22));
        fresh.resize(200, 80);   // a host's resize is undone
        QCOMPARE(fresh.size(), QSize(71, 22));

        Btn btn;
        QSignalSpy changes(&btn, &Btn::PropertyChanged);
        btn.SetButtonStyle(Btn::ButtonStyles::CheckBox);
        btn.SetValue(true);
        btn.SetIgnoreInput(true);
        btn.SetEnabled(false);
        btn.SetCaption(QStringLiteral("&Lock"));
        // Each of the five setters raises PropertyChanged once, and each changed property gives
        // one entry in the bag.
        QCOMPARE(changes.size(), 5);
        const QVariantMap bag = btn.WriteProperties();
        QCOMPARE(bag.size(), 5);
        QCOMPARE(bag.value("ButtonStyle").toInt(), 2);

        Btn loaded;
        // Loading the check-box style also gives the loaded button the check-box size of 25 by 23,
        // and writing it back yields the same bag.
        loaded.ReadProperties(bag);
        QCOMPARE(loaded.ButtonStyle(), Btn::ButtonStyles::CheckBox);
        QCOMPARE(loaded.size(), QSize(25, 23));
        QVERIFY(loaded.Value());
        QVERIFY(loaded.IgnoreInput());
        QVERIFY(!loaded.Enabled());
        QCOMPARE(loaded.Caption(), QStringLiteral("&Lock"));
        QCOMPARE(loaded.WriteProperties(), bag);
    }

    // Class ids match in any letter case but need the full "Orlunde_Interface_Plugin." prefix; an
    // unknown or bare name gives nullptr, and five classes are listed.
    void factoryAnswersEveryClass()
    {
        QWidget parent;
        struct Case {
            const char* id;
            const QMetaObject* type;
        };
        const Case cases[] = {
            {"Orlunde_Interface_Plugin.Btn", &Btn::staticMetaObject},
            {"orlunde_interface_plugin.btn", &Btn::staticMetaObject},
            {"Orlunde_Interface_Plugin.Pgs", &Pgs::staticMetaObject},
            {"Orlunde_Interface_Plugin.Pie", &Pie::staticMetaObject},
            {"Orlunde_Interface_Plugin.PieCheckbox", &PieCheckbox::staticMetaObject},
            {"Orlunde_Interface_Plugin.MenuBar", &MenuBar::staticMetaObject},
        };
        for (const Case& c : cases) {
            QWidget* control = CreateControl(QString::fromLatin1(c.id), &parent);
            QVERIFY2(control, c.id);
            QCOMPARE(control->metaObject(), c.type);
            QCOMPARE(control->parentWidget(), &parent);
        }
        QCOMPARE(CreateControl(QStringLiteral("Orlunde_Interface_Plugin.Nope")), nullptr);
        QCOMPARE(CreateControl(QStringLiteral("Btn")), nullptr);
        QCOMPARE(ControlClasses().size(), 5);
        // With no parent, the widget from the C entry point belongs to the caller, hence the
        // unique_ptr; a null id gives a null result.
        std::unique_ptr<QWidget> viaC(orlunde_create_control("Orlunde_Interface_Plugin.Btn", nullptr));
        QVERIFY(qobject_cast<Btn*>(viaC.get()));
        QCOMPARE(orlunde_create_control(nullptr, nullptr), nullptr);
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(BtnTest)
#include "BtnTest.moc"
