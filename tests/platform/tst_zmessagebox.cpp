// SPDX-License-Identifier: MIT
// The framework's message box: its buttons, text and icon, and the keys and
// taps that close it while it runs modally, its size and place on a
// screen shown larger, and its system icons drawn for the screen.
#include "densityscreens.h"
#include "resiconreader.h"
#include "screenscale.h"
#include "zmainwidget.h"
#include "zmessagebox.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs the box modally; while it runs, act is given the active modal widget.
// Returns exec()'s result. A box that act leaves open is closed here so that
// a failing test never blocks.
int runModal(ZMessageBox& box, const std::function<void(QWidget*)>& act, bool* wasModal = nullptr)
{
    QTimer::singleShot(0, &box, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (wasModal)
            *wasModal = modal == &box;
        if (modal)
            act(modal);
        if (box.isVisible())
            box.done(-2);
    });
    return box.exec();
}

// The box's buttons, in the order of their captions.
QList<QPushButton*> buttonsOf(const QWidget& box)
{
    return box.findChildren<QPushButton*>();
}

QStringList captionsOf(const QWidget& box)
{
    QStringList captions;
    for (const QPushButton* b : buttonsOf(box))
        captions << b->text();
    return captions;
}

QLabel* labelShowing(QWidget* box, const QString& text)
{
    for (QLabel* l : box->findChildren<QLabel*>()) {
        if (l->text() == text)
            return l;
    }
    return nullptr;
}

} // namespace

class TestZMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void oneButtonBox();
    void threeButtons();
    void textAndIcon();
    void keysPressTheButton_data();
    void keysPressTheButton();
    void otherKeysLeaveItOpen();
    void tapOnTheButton();
    void defaultButtonOfSeveral();
    void boxScalesWithItsWindow_data();
    void boxScalesWithItsWindow();
    void systemIconsDrawnForTheScreen_data();
    void systemIconsDrawnForTheScreen();
    void boxOfAWindowLargerThanItsScreen_data();
    void boxOfAWindowLargerThanItsScreen();
};

void TestZMessageBox::oneButtonBox()
{
    QWidget parent;
    ZMessageBox box(&parent, QPixmap(), QString(), "OK", QString(), QString(), 1);
    QCOMPARE(box.parentWidget(), &parent);
    QCOMPARE(captionsOf(box), QStringList { "OK" });
    QVERIFY(box.text().isEmpty());
    QVERIFY(box.iconPixmap().isNull());
    QVERIFY(!box.isVisible());
    QVERIFY(box.isModal());
    // The keys must reach the box, not a focused button.
    QCOMPARE(buttonsOf(box).value(0)->focusPolicy(), Qt::NoFocus);
}

void TestZMessageBox::threeButtons()
{
    ZMessageBox box(nullptr, QPixmap(), "Which?", "Yes", QString(), "No", 1);
    QCOMPARE(captionsOf(box), (QStringList { "Yes", "No" }));
    QCOMPARE(box.text(), QString("Which?"));
}

void TestZMessageBox::textAndIcon()
{
    ZMessageBox box(nullptr, QPixmap(), QString(), "OK", QString(), QString(), 1);
    const QString text = "<h3>Game Saved!</h3><br>State on:\n<font size=\"2\"><u>now</u></font>";
    box.setText(text);
    QCOMPARE(box.text(), text);
    QLabel* shown = labelShowing(&box, text);
    QVERIFY(shown);
    QCOMPARE(shown->textFormat(), Qt::RichText);

    QPixmap icon(20, 30);
    icon.fill(Qt::red);
    box.setIconPixmap(icon);
    QCOMPARE(box.iconPixmap().toImage(), icon.toImage());

    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QLabel* iconShown = nullptr;
    for (QLabel* l : box.findChildren<QLabel*>()) {
        if (!l->pixmap().isNull())
            iconShown = l;
    }
    QVERIFY(iconShown);
    QVERIFY(iconShown->isVisible());

    box.setIconPixmap(QPixmap());
    QVERIFY(box.iconPixmap().isNull());
    QVERIFY(!iconShown->isVisible());
}

void TestZMessageBox::keysPressTheButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestZMessageBox::keysPressTheButton()
{
    QFETCH(int, key);
    QWidget parent;
    parent.show();
    ZMessageBox box(&parent, QPixmap(), "<h3>Done</h3>", "OK", QString(), QString(), 1);
    bool clicked = false;
    QCOMPARE(buttonsOf(box).size(), 1);
    connect(buttonsOf(box).first(), &QPushButton::clicked, [&] { clicked = true; });
    bool wasModal = false;
    const int result = runModal(
        box, [&](QWidget* modal) { QTest::keyClick(modal->windowHandle(), Qt::Key(key)); },
        &wasModal);
    QVERIFY(wasModal);
    QVERIFY(clicked);
    QCOMPARE(result, 0);
}

void TestZMessageBox::otherKeysLeaveItOpen()
{
    ZMessageBox box(nullptr, QPixmap(), "text", "OK", QString(), QString(), 1);
    bool stillOpen = false;
    const int result = runModal(box, [&](QWidget* modal) {
        QTest::keyClick(modal->windowHandle(), Qt::Key_A);
        QTest::keyClick(modal->windowHandle(), Qt::Key_Space);
        stillOpen = modal->isVisible();
    });
    QVERIFY(stillOpen);
    QCOMPARE(result, -2); // closed by runModal, not by a key
}

void TestZMessageBox::tapOnTheButton()
{
    ZMessageBox box(nullptr, QPixmap(), "text", "Close", QString(), QString(), 1);
    const int result = runModal(
        box, [&](QWidget*) { QTest::mouseClick(buttonsOf(box).first(), Qt::LeftButton); });
    QCOMPARE(result, 0);
    QVERIFY(!box.isVisible());
}

void TestZMessageBox::defaultButtonOfSeveral()
{
    ZMessageBox box(nullptr, QPixmap(), "text", "One", "Two", "Three", 2);
    int result = runModal(
        box, [](QWidget* modal) { QTest::keyClick(modal->windowHandle(), Qt::Key_Return); });
    QCOMPARE(result, 1);
    // The third caption's button ends exec() with 2.
    result = runModal(
        box, [&](QWidget*) { QTest::mouseClick(buttonsOf(box).value(2), Qt::LeftButton); });
    QCOMPARE(result, 2);
}

void TestZMessageBox::boxScalesWithItsWindow_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
    QTest::newRow("3") << 3.0;
}

// A box that reports to a window drawn at a scale is that much larger, its
// icon too, and as tall as the text then needs, about that much taller: the
// same box, larger. It keeps the icon it was given.
void TestZMessageBox::boxScalesWithItsWindow()
{
    QFETCH(qreal, scale);
    const QString text = "<h3>Game Saved!</h3><br>State on:\nThu Nov 20 01:00:00 2025";
    QPixmap icon(48, 48);
    icon.fill(Qt::darkGreen);
    // The box's size and the width its icon is shown at; its icon as given.
    const auto shownBox = [&](QWidget* window, int* iconWidth, QImage* kept) {
        auto* box = new ZMessageBox(window, QPixmap(), text, "OK", QString(), QString(), 1);
        box->setIconPixmap(icon);
        box->show();
        if (!QTest::qWaitForWindowExposed(box))
            return QSize();
        for (QLabel* l : box->findChildren<QLabel*>()) {
            if (!l->pixmap().isNull())
                *iconWidth = l->pixmap().deviceIndependentSize().toSize().width();
        }
        const QSize size = box->size();
        *kept = box->iconPixmap().toImage();
        delete box;
        return size;
    };

    QWidget phone;
    phone.resize(240, 320);
    phone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&phone));
    int phoneIcon = 0;
    QImage kept;
    const QSize atOne = shownBox(&phone, &phoneIcon, &kept);
    QCOMPARE(atOne.width(), 224);
    QCOMPARE(phoneIcon, 48);

    QWidget larger;
    larger.resize(qRound(240 * scale), qRound(320 * scale));
    publishScreenScale(&larger, scale);
    larger.show();
    QVERIFY(QTest::qWaitForWindowExposed(&larger));
    int largerIcon = 0;
    const QSize atScale = shownBox(&larger, &largerIcon, &kept);
    QCOMPARE(kept, icon.toImage());
    QCOMPARE(atScale.width(), qRound(224 * scale));
    QCOMPARE(largerIcon, qRound(48 * scale));
    // Type is set at whole pixel sizes: the lines grow by about the scale.
    QVERIFY2(qAbs(atScale.height() - atOne.height() * scale) <= 0.1 * atOne.height() * scale,
        qPrintable(
            QStringLiteral("%1 high, %2 at scale 1").arg(atScale.height()).arg(atOne.height())));
}

void TestZMessageBox::systemIconsDrawnForTheScreen_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("ratio");
    const struct
    {
        qreal scale;
        qreal ratio;
    } screens[] = { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 1, 2 }, { 1.5, 2 }, { 2, 2 }, { 1, 3 } };
    for (const char* name : { "Dialog_Complete", "Dialog_Error", "Dialog_Exclamatory_Mark" }) {
        for (const auto& screen : screens)
            QTest::addRow("%s, scale %g, ratio %g", name, screen.scale, screen.ratio)
                << QByteArray(name) << screen.scale << screen.ratio;
    }
}

// A box with a system icon, reporting to a window drawn at a scale on a
// screen of a density, shows the icon as the reader draws it at once for
// that many device pixels: pixel for pixel, on the box's background, not a
// smaller picture blown up. At 1 and 1, the phone's screen, that is the
// icon as it was given.
void TestZMessageBox::systemIconsDrawnForTheScreen()
{
    QFETCH(QByteArray, name);
    QFETCH(qreal, scale);
    QFETCH(qreal, ratio);
    QScreen* screen = screenOfRatio(ratio);
    QVERIFY2(screen, "the platform has a screen of each ratio (screens.json)");

    QWidget window;
    window.setScreen(screen);
    window.move(screen->geometry().topLeft());
    window.resize(qRound(240 * scale), qRound(320 * scale));
    publishScreenScale(&window, scale);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.devicePixelRatio(), ratio);

    ZMessageBox box(&window, QPixmap(), "<h3>Game Saved!</h3>", "OK", QString(), QString(), 1);
    const QPixmap given = RES_ICON_Reader().getIcon(name.constData(), true);
    box.setIconPixmap(given);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTRY_COMPARE(box.devicePixelRatio(), ratio);
    const QLabel* iconLabel = nullptr;
    for (const QLabel* l : box.findChildren<QLabel*>()) {
        if (!l->pixmap().isNull())
            iconLabel = l;
    }
    QVERIFY(iconLabel);

    QPixmap direct = RES_ICON_Reader().getIcon(name.constData(), true, scale * ratio);
    direct.setDevicePixelRatio(1);
    QImage expected(direct.size(), QImage::Format_RGB32);
    expected.fill(box.palette().color(QPalette::Window));
    {
        QPainter p(&expected);
        p.drawPixmap(0, 0, direct);
    }
    QImage shown = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.setDevicePixelRatio(1);
    QCOMPARE(shown.copy(QRect(iconLabel->pos() * ratio, direct.size())), expected);
    if (scale == 1 && ratio == 1)
        QCOMPARE(iconLabel->pixmap().cacheKey(), given.cacheKey());
}

void TestZMessageBox::boxOfAWindowLargerThanItsScreen_data()
{
    QTest::addColumn<QPoint>("at"); // the window's place, from the screen's top left
    QTest::newRow("from the top left") << QPoint(0, 0);
    // Only its bottom right corner on the screen: the box comes there.
    QTest::newRow("mostly off the screen") << QPoint(-3000, -3000);
    QTest::newRow("its top left in the middle") << QPoint(800, 600);
}

// A window larger than its screen (X11 allows it) shows the phone's screen
// at a scale that no screen shows whole. Its box is the phone's box at the
// largest scale the screen shows the phone's screen at, and opens inside the
// screen's available area, over the window.
void TestZMessageBox::boxOfAWindowLargerThanItsScreen()
{
    QFETCH(QPoint, at);
    ZMainWidget window(false, nullptr, nullptr, Qt::WindowFlags());
    window.resize(4000, 4000);
    window.move(QGuiApplication::primaryScreen()->geometry().topLeft() + at);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The screen Qt gives the window, of those it covers.
    const QRect screen = window.screen()->geometry();
    const QRect available = window.screen()->availableGeometry();
    const qreal largest = qMin(screen.width() / 240.0, screen.height() / 320.0);
    QVERIFY(window.scale() > largest);

    auto* box = new ZMessageBox(&window, QPixmap(), "<h3>Game Saved!</h3><br>State on:\nThu Nov 20",
        "OK", QString(), QString(), 1);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QRect shown = box->frameGeometry();
    QCOMPARE(shown.width(), qRound(224 * largest));
    QVERIFY2(available.contains(shown),
        qPrintable(QStringLiteral("at %1,%2 %3 x %4")
                       .arg(shown.x())
                       .arg(shown.y())
                       .arg(shown.width())
                       .arg(shown.height())));
    QVERIFY(window.frameGeometry().contains(shown));
    delete box;
}

QTEST_MAIN(TestZMessageBox)
#include "tst_zmessagebox.moc"
