// SPDX-License-Identifier: MIT
// The soft-key icons' drawings: each name drawn at every density, nothing for
// any other name, and the pixels built into the program the drawing itself.
#include "pixels.h"
#include "softkeypictures.h"

#include <QImage>
#include <QTest>

#include <cstring>

namespace {

// The built-in pixels of that name, or null.
const SoftKeyPixels* builtIn(const char* name)
{
    for (int i = 0; i < softKeyPixelsCount; ++i) {
        if (std::strcmp(softKeyPixels[i].name, name) == 0)
            return &softKeyPixels[i];
    }
    return nullptr;
}

} // namespace

class TestSoftKeyPictures : public QObject
{
    Q_OBJECT

private slots:
    void everyNameHasItsPixels();
    void builtInPixelsAreTheDrawings_data();
    void builtInPixelsAreTheDrawings();
    void drawnAtADensity_data();
    void drawnAtADensity();
    void unknownNames_data();
    void unknownNames();
};

// The program finds the pixels of each icon it knows by the icon's name.
void TestSoftKeyPictures::everyNameHasItsPixels()
{
    QCOMPARE(softKeyPictureCount, 2);
    QCOMPARE(softKeyPixelsCount, softKeyPictureCount);
    for (int i = 0; i < softKeyPictureCount; ++i)
        QVERIFY2(builtIn(softKeyPictureNames[i]), softKeyPictureNames[i]);
    QVERIFY(std::strcmp(softKeyPictureNames[0], softKeyPictureNames[1]) != 0);
}

void TestSoftKeyPictures::builtInPixelsAreTheDrawings_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("menu") << QByteArray("CST_Menu");
    QTest::newRow("exit") << QByteArray("CST_Exit");
}

// The pixels built into the program, drawn at build time, against the same
// drawing made here: every pixel, in its antialiased edges too.
void TestSoftKeyPictures::builtInPixelsAreTheDrawings()
{
    QFETCH(QByteArray, name);
    const QImage drawn = drawSoftKeyPicture(name.constData());
    QCOMPARE(drawn.size(), QSize(22, 22));
    QCOMPARE(drawn.format(), QImage::Format_ARGB32_Premultiplied);
    const SoftKeyPixels* pixels = builtIn(name.constData());
    QVERIFY(pixels);
    QCOMPARE(QSize(pixels->width, pixels->height), drawn.size());
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* row = reinterpret_cast<const unsigned int*>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            const unsigned int built = pixels->pixels[y * pixels->width + x];
            QVERIFY2(built == row[x],
                qPrintable(QString("(%1, %2): %3 against %4")
                               .arg(x)
                               .arg(y)
                               .arg(built, 8, 16, QChar(u'0'))
                               .arg(row[x], 8, 16, QChar(u'0'))));
        }
    }
}

void TestSoftKeyPictures::drawnAtADensity_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("pixels");
    for (const char* name : { "CST_Menu", "CST_Exit" }) {
        QTest::addRow("%s, 1", name) << QByteArray(name) << 1.0 << 22;
        QTest::addRow("%s, 1.25", name) << QByteArray(name) << 1.25 << 28;
        QTest::addRow("%s, 1.5", name) << QByteArray(name) << 1.5 << 33;
        QTest::addRow("%s, 2", name) << QByteArray(name) << 2.0 << 44;
        QTest::addRow("%s, 3", name) << QByteArray(name) << 3.0 << 66;
    }
}

// At a density the same 22 x 22 logical pixels, with as many device pixels
// as that takes: the same picture, sharper, in the same place.
void TestSoftKeyPictures::drawnAtADensity()
{
    QFETCH(QByteArray, name);
    QFETCH(qreal, ratio);
    QFETCH(int, pixels);
    const QImage drawn = drawSoftKeyPicture(name.constData(), ratio);
    QCOMPARE(drawn.size(), QSize(pixels, pixels));
    QCOMPARE(drawn.devicePixelRatio(), ratio);
    QCOMPARE(drawn.deviceIndependentSize().toSize(), QSize(22, 22));
    QCOMPARE(drawn.format(), QImage::Format_ARGB32_Premultiplied);

    // What is painted lies where the picture of density 1 has it, times the
    // density, give or take the antialiased edge's pixel.
    const QRgb transparent = 0xff000000; // testing::pixelAt of a pixel with nothing painted
    const QRect ink = testing::inkBox(drawn, transparent, drawn.rect());
    const QRect plainInk
        = testing::inkBox(drawSoftKeyPicture(name.constData()), transparent, QRect(0, 0, 22, 22));
    QVERIFY(plainInk.width() > 11 && plainInk.height() > 11);
    const auto near
        = [ratio](int edge, int plainEdge) { return qAbs(edge - plainEdge * ratio) <= ratio; };
    QVERIFY2(near(ink.left(), plainInk.left()) && near(ink.top(), plainInk.top())
            && near(ink.right() + 1, plainInk.right() + 1)
            && near(ink.bottom() + 1, plainInk.bottom() + 1),
        qPrintable(QStringLiteral("painted in %1,%2 %3 x %4; at density 1 in %5,%6 %7 x %8")
                       .arg(ink.x())
                       .arg(ink.y())
                       .arg(ink.width())
                       .arg(ink.height())
                       .arg(plainInk.x())
                       .arg(plainInk.y())
                       .arg(plainInk.width())
                       .arg(plainInk.height())));
    // In the bar's light colour where it is solid.
    bool solid = false;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(drawn.pixel(x, y)) == 255) {
                QCOMPARE(drawn.pixel(x, y), qRgb(0xf2, 0xf2, 0xf2));
                solid = true;
            }
        }
    }
    QVERIFY(solid);
}

void TestSoftKeyPictures::unknownNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("other") << QByteArray("CST_Back");
    QTest::newRow("case") << QByteArray("cst_menu");
    QTest::newRow("prefix") << QByteArray("CST_Menu_");
    QTest::newRow("a dialog icon") << QByteArray("Dialog_Complete");
    QTest::newRow("null") << QByteArray();
}

void TestSoftKeyPictures::unknownNames()
{
    QFETCH(QByteArray, name);
    QVERIFY(drawSoftKeyPicture(name.isNull() ? nullptr : name.constData()).isNull());
    QVERIFY(drawSoftKeyPicture(name.isNull() ? nullptr : name.constData(), 2).isNull());
    if (!name.isNull())
        QVERIFY(!builtIn(name.constData()));
}

QTEST_MAIN(TestSoftKeyPictures)
#include "tst_softkeypictures.moc"
