// SPDX-License-Identifier: MIT
// The system icons: each known name gives its own visible picture, any other
// name a null pixmap; the soft keys' built-in pixels are their drawings.
#include "pixels.h"
#include "resiconreader.h"
#include "softkeypictures.h"

#include <QImage>
#include <QTest>

namespace {

// Pixels that are not fully transparent.
int paintedPixels(const QImage& image)
{
    const QImage picture = testing::argb(image);
    int n = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            n += qAlpha(picture.pixel(x, y)) != 0;
    }
    return n;
}

const char* const knownNames[]
    = { "Dialog_Complete", "Dialog_Error", "Dialog_Exclamatory_Mark", "CST_Menu", "CST_Exit" };

} // namespace

class TestResIconReader : public QObject
{
    Q_OBJECT

private slots:
    void knownIcons_data();
    void knownIcons();
    void iconsDiffer();
    void softKeysAsDrawn_data();
    void softKeysAsDrawn();
    void unknownNames_data();
    void unknownNames();
};

void TestResIconReader::knownIcons_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("complete") << QByteArray("Dialog_Complete") << QSize(48, 48);
    QTest::newRow("error") << QByteArray("Dialog_Error") << QSize(48, 48);
    QTest::newRow("exclamation") << QByteArray("Dialog_Exclamatory_Mark") << QSize(48, 48);
    QTest::newRow("menu") << QByteArray("CST_Menu") << QSize(22, 22);
    QTest::newRow("exit") << QByteArray("CST_Exit") << QSize(22, 22);
}

void TestResIconReader::knownIcons()
{
    QFETCH(QByteArray, name);
    QFETCH(QSize, size);
    RES_ICON_Reader reader;
    const QPixmap icon = reader.getIcon(name.constData(), true);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), size);
    const int painted = paintedPixels(icon.toImage());
    // A picture, not an empty or a filled square.
    QVERIFY2(painted > size.width() * size.height() / 8, qPrintable(QString::number(painted)));
    QVERIFY2(painted < size.width() * size.height(), qPrintable(QString::number(painted)));
    // The same picture each time, whatever the flag.
    QCOMPARE(reader.getIcon(name.constData(), true).toImage(), icon.toImage());
    QCOMPARE(reader.getIcon(name.constData(), false).toImage(), icon.toImage());
}

void TestResIconReader::iconsDiffer()
{
    RES_ICON_Reader reader;
    for (const char* a : knownNames) {
        for (const char* b : knownNames) {
            if (a == b)
                continue;
            QVERIFY2(reader.getIcon(a, true).toImage() != reader.getIcon(b, true).toImage(),
                qPrintable(QString("%1 looks like %2").arg(a, b)));
        }
    }
}

void TestResIconReader::softKeysAsDrawn_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("menu") << QByteArray("CST_Menu");
    QTest::newRow("exit") << QByteArray("CST_Exit");
}

// The pixels built into the program, drawn at build time, against the same
// drawing made here: every pixel, in its antialiased edges too.
void TestResIconReader::softKeysAsDrawn()
{
    QFETCH(QByteArray, name);
    const QImage drawn = drawSoftKeyPicture(name.constData());
    QCOMPARE(drawn.size(), QSize(22, 22));
    QImage built = RES_ICON_Reader().getIcon(name.constData(), true).toImage();
    QCOMPARE(built.format(), drawn.format());
    const QString differs = testing::difference(built, drawn);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void TestResIconReader::unknownNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("other") << QByteArray("Dialog_Question");
    QTest::newRow("case") << QByteArray("dialog_complete");
    QTest::newRow("prefix") << QByteArray("Dialog_Complete_");
    QTest::newRow("null") << QByteArray();
}

void TestResIconReader::unknownNames()
{
    QFETCH(QByteArray, name);
    RES_ICON_Reader reader;
    QVERIFY(reader.getIcon(name.isNull() ? nullptr : name.constData(), true).isNull());
}

QTEST_MAIN(TestResIconReader)
#include "tst_resiconreader.moc"
