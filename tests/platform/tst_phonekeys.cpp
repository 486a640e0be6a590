// SPDX-License-Identifier: MIT
// The translation of Qt 6 key values into the phone toolkit's, which the game
// core's key bindings are written in.
#include "phonekeys.h"

#include <QMetaEnum>
#include <QTest>

// Checks PhoneKey::fromQt, which turns a Qt key value into a phone key code, in two ways. A table
// of single values pins exact results, including zero, negative and out-of-range input. A sweep
// over the named values of Qt::Key then checks that the six board codes are reached from the board
// keys alone.
class TestPhoneKeys : public QObject
{
    Q_OBJECT

private slots:
    void fromQt_data();
    void fromQt();
    void onlyTheBoardKeysReachTheBindings();
};

void TestPhoneKeys::fromQt_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("phoneKey");

    // Special keys keep their offset from Qt's base 0x01000000 on a base of 0x1000: Qt::Key_Left
    // is 0x01000012, so 0x1012, which is 4114.
    QTest::newRow("left") << int(Qt::Key_Left) << 4114;
    QTest::newRow("up") << int(Qt::Key_Up) << 4115;
    QTest::newRow("right") << int(Qt::Key_Right) << 4116;
    QTest::newRow("down") << int(Qt::Key_Down) << 4117;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 4118;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 4119;
    QTest::newRow("escape, first special key") << int(Qt::Key_Escape) << 0x1000;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0x1030;
    QTest::newRow("letter keeps its value") << int(Qt::Key_A) << 0x41;
    QTest::newRow("space") << int(Qt::Key_Space) << 0x20;
    QTest::newRow("last Latin-1 key") << int(Qt::Key_ydiaeresis) << 0xff;
    QTest::newRow("no key") << 0 << 0;
    // One past 0xff, the last value passed through unchanged.
    QTest::newRow("beyond Latin-1") << 0x100 << int(PhoneKey::Unknown);
    QTest::newRow("unicode key") << 0x20ac << int(PhoneKey::Unknown);
    QTest::newRow("special key beyond the phone's range")
        << int(Qt::Key_Call) << int(PhoneKey::Unknown);
    QTest::newRow("Qt's unknown key") << int(Qt::Key_unknown) << int(PhoneKey::Unknown);
    QTest::newRow("negative") << -1 << int(PhoneKey::Unknown);
}

void TestPhoneKeys::fromQt()
{
    QFETCH(int, qtKey);
    QFETCH(int, phoneKey);
    QCOMPARE(PhoneKey::fromQt(qtKey), phoneKey);
}

// No other key of Qt's may land on an arrow or page code and so move the
// board or start a new game.
void TestPhoneKeys::onlyTheBoardKeysReachTheBindings()
{
    const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
    // With an empty enum the loop below would pass without checking anything.
    QVERIFY(keys.keyCount() > 100);
    const QList<int> boardKeys = { Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down,
        Qt::Key_PageUp, Qt::Key_PageDown };
    for (int i = 0; i < keys.keyCount(); ++i) {
        const int qtKey = keys.value(i);
        const int code = PhoneKey::fromQt(qtKey);
        const bool isBoardCode = code >= PhoneKey::Left && code <= PhoneKey::Next;
        // Equality fails both ways: for a stray key inside the range and for a board key outside
        // it.
        QVERIFY2(isBoardCode == boardKeys.contains(qtKey), keys.key(i));
    }
}

QTEST_APPLESS_MAIN(TestPhoneKeys)
#include "tst_phonekeys.moc"
