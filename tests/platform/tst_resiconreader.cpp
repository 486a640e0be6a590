// SPDX-License-Identifier: MIT
// The system icons: each known name gives its own visible picture, any other
// name a null pixmap; the soft keys' pictures come from the icons library,
// its built-in pixels at density 1 and its drawings at any other.
#include "resiconreader.h"
#include "softkeypictures.h"

#include <QImage>
#include <QTest>

#include <cstring>

namespace {

// Pixels that are not fully transparent.
int paintedPixels(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x)
            n += qAlpha(argb.pixel(x, y)) != 0;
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
    void softKeysFromTheIconsLibrary_data();
    void softKeysFromTheIconsLibrary();
    void unknownNames_data();
    void unknownNames();
    void redrawnAtAnySize_data();
    void redrawnAtAnySize();
    void otherPicturesNotRedrawn();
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

void TestResIconReader::softKeysFromTheIconsLibrary_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qreal>("ratio");
    for (const char* name : { "CST_Menu", "CST_Exit" }) {
        QTest::addRow("%s, 1", name) << QByteArray(name) << 1.0;
        QTest::addRow("%s, 1.5", name) << QByteArray(name) << 1.5;
        QTest::addRow("%s, 2", name) << QByteArray(name) << 2.0;
        QTest::addRow("%s, 3", name) << QByteArray(name) << 3.0;
    }
}

// At density 1, which every plain screen's start asks for, the pixels built
// into the program as they stand; at any other density the drawing made for
// it, every pixel.
void TestResIconReader::softKeysFromTheIconsLibrary()
{
    QFETCH(QByteArray, name);
    QFETCH(qreal, ratio);
    QImage expected;
    if (ratio == 1) {
        for (int i = 0; i < softKeyPixelsCount; ++i) {
            const SoftKeyPixels& p = softKeyPixels[i];
            if (std::strcmp(p.name, name.constData()) == 0)
                expected = QImage(reinterpret_cast<const uchar*>(p.pixels), p.width, p.height,
                    QImage::Format_ARGB32_Premultiplied);
        }
    } else {
        expected = drawSoftKeyPicture(name.constData(), ratio);
    }
    QVERIFY(!expected.isNull());
    const QPixmap icon = RES_ICON_Reader().getIcon(name.constData(), true, ratio);
    QCOMPARE(icon.devicePixelRatio(), ratio);
    QCOMPARE(icon.deviceIndependentSize().toSize(), QSize(22, 22));
    const QImage shown = icon.toImage();
    QCOMPARE(shown.format(), expected.format());
    QCOMPARE(shown, expected);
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

void TestResIconReader::redrawnAtAnySize_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("ratio");
    for (const char* name : { "Dialog_Complete", "Dialog_Error", "Dialog_Exclamatory_Mark" }) {
        QTest::addRow("%s, 1 at 1", name) << QByteArray(name) << 1.0 << 1.0;
        QTest::addRow("%s, 2 at 1", name) << QByteArray(name) << 2.0 << 1.0;
        QTest::addRow("%s, 1.5 at 2", name) << QByteArray(name) << 1.5 << 2.0;
        QTest::addRow("%s, 4 at 1", name) << QByteArray(name) << 4.0 << 1.0;
    }
}

// A dialog icon, and a copy of it, is known again and drawn at a scale for a
// density: the picture the reader draws for as many device pixels, with the
// scaled logical size.
void TestResIconReader::redrawnAtAnySize()
{
    QFETCH(QByteArray, name);
    QFETCH(qreal, scale);
    QFETCH(qreal, ratio);
    RES_ICON_Reader reader;
    const QPixmap given = reader.getIcon(name.constData(), true);
    const QPixmap copy = given;
    const QPixmap drawn = RES_ICON_Reader::redrawn(copy, scale, ratio);
    QVERIFY(!drawn.isNull());
    QCOMPARE(drawn.devicePixelRatio(), ratio);
    QCOMPARE(drawn.deviceIndependentSize(), QSizeF(48, 48) * scale);
    QImage direct = reader.getIcon(name.constData(), true, scale * ratio).toImage();
    direct.setDevicePixelRatio(ratio);
    QCOMPARE(drawn.toImage(), direct);
}

// Anything else is a picture of the caller's, not to be drawn anew: one of
// its own, a soft-key icon, a dialog icon changed after it was given.
void TestResIconReader::otherPicturesNotRedrawn()
{
    RES_ICON_Reader reader;
    QPixmap own(48, 48);
    own.fill(Qt::red);
    QVERIFY(RES_ICON_Reader::redrawn(own, 2, 1).isNull());
    QVERIFY(RES_ICON_Reader::redrawn(reader.getIcon("CST_Menu", true), 2, 1).isNull());
    QVERIFY(RES_ICON_Reader::redrawn(QPixmap(), 2, 1).isNull());
    QPixmap changed = reader.getIcon("Dialog_Complete", true);
    changed.fill(Qt::blue);
    QVERIFY(RES_ICON_Reader::redrawn(changed, 2, 1).isNull());
    // The reader's own is untouched, and still known.
    QVERIFY(!RES_ICON_Reader::redrawn(reader.getIcon("Dialog_Complete", true), 2, 1).isNull());
    QVERIFY(reader.getIcon("Dialog_Complete", true).toImage() != changed.toImage());
}

QTEST_MAIN(TestResIconReader)
#include "tst_resiconreader.moc"
