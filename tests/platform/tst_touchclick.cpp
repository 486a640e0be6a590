// SPDX-License-Identifier: MIT
// The touch click: our own short, soft sound, as made by its script, read by
// Qt Multimedia, and asked to sound once per play.
#include "childprocess.h"
#include "touchclick.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdlib>

namespace {

QByteArray resourceBytes()
{
    QFile f(QStringLiteral(":/sounds/click.wav"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Wave
{
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    QList<qint16> samples;
};

// A canonical PCM file: RIFF, "fmt " of 16 bytes, then "data".
bool parseWave(const QByteArray& b, Wave* w)
{
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt ")
        return false;
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    if (qFromLittleEndian<quint32>(p + 4) != quint32(b.size() - 8)
        || qFromLittleEndian<quint32>(p + 16) != 16 || b.mid(36, 4) != "data")
        return false;
    w->format = qFromLittleEndian<quint16>(p + 20);
    w->channels = qFromLittleEndian<quint16>(p + 22);
    w->rate = qFromLittleEndian<quint32>(p + 24);
    w->bits = qFromLittleEndian<quint16>(p + 34);
    const quint32 size = qFromLittleEndian<quint32>(p + 40);
    if (size != quint32(b.size() - 44) || size % 2 != 0)
        return false;
    for (quint32 i = 0; i < size; i += 2)
        w->samples.append(qFromLittleEndian<qint16>(p + 44 + i));
    return true;
}

} // namespace

class TestTouchClick : public QObject
{
    Q_OBJECT

private slots:
    void aShortSoftClick();
    void madeByItsScript();
    void loadsOnceAndReadsTheClick();
    void onePlayAsksForOneSound();
};

void TestTouchClick::aShortSoftClick()
{
    QCOMPARE(TouchClick::source(), QUrl("qrc:/sounds/click.wav"));
    // The click comes with its module.
    TouchClick click;
    click.load();
    Wave w;
    QVERIFY(parseWave(resourceBytes(), &w));
    QCOMPARE(w.format, quint16(1)); // PCM
    QCOMPARE(w.channels, quint16(1));
    QCOMPARE(w.bits, quint16(16));
    // A few milliseconds.
    const double ms = 1000.0 * w.samples.size() / w.rate;
    QVERIFY2(ms >= 2 && ms <= 15, qPrintable(QString::number(ms)));
    // Soft: well below full scale; and it starts and ends in silence, so
    // that it does not crackle.
    int peak = 0;
    for (qint16 s : w.samples)
        peak = qMax(peak, std::abs(int(s)));
    QVERIFY2(peak > 1000 && peak <= 32767 / 2, qPrintable(QString::number(peak)));
    QCOMPARE(w.samples.first(), qint16(0));
    QCOMPARE(w.samples.last(), qint16(0));
}

void TestTouchClick::madeByItsScript()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath("click.wav");
    ChildOptions options;
    options.timeoutMs = 30000;
    const ChildResult script
        = runChild(ProgramKind::System, QStringLiteral(MAKE_CLICK), { out }, options);
    QVERIFY2(script.succeeded(), qPrintable(script.error + QString::fromLocal8Bit(script.err)));
    QFile made(out);
    QVERIFY(made.open(QIODevice::ReadOnly));
    QCOMPARE(made.readAll(), resourceBytes());
}

void TestTouchClick::loadsOnceAndReadsTheClick()
{
    QObject owner;
    auto* click = new TouchClick(&owner);
    // Nothing of the click exists before the load.
    QVERIFY(!click->loaded());
    QVERIFY(!click->findChild<QSoundEffect*>());
    click->load();
    click->load();
    QVERIFY(click->loaded());
    const QList<QSoundEffect*> effects = click->findChildren<QSoundEffect*>();
    QCOMPARE(effects.size(), 1);
    QCOMPARE(effects[0]->source(), TouchClick::source());
    // Read and decoded, whether or not there is an audio output to play it.
    QTRY_COMPARE(effects[0]->status(), QSoundEffect::Ready);
}

void TestTouchClick::onePlayAsksForOneSound()
{
    TouchClick click;
    click.load();
    auto* effect = click.findChild<QSoundEffect*>();
    QVERIFY(effect);
    QTRY_COMPARE(effect->status(), QSoundEffect::Ready);
    int starts = 0;
    connect(effect, &QSoundEffect::playingChanged, this, [&] { starts += effect->isPlaying(); });
    QVERIFY(!effect->isPlaying());
    click.play();
    QCOMPARE(starts, 1);
    // A second play starts the click again from the top.
    click.play();
    QCOMPARE(starts, 2);
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestTouchClick test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_touchclick.moc"
