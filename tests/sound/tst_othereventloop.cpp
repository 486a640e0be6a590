// SPDX-License-Identifier: MIT
// The touch click where Qt's event loop is not GLib's (QT_NO_GLIB makes Qt
// use its own): nothing would run the sound library's main loop, so the
// click stays silent, loads nothing and never reaches the server, with a
// real one there to be reached.
#include "soundserver.h"
#include "touchclick.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using testing::Clock;
using testing::libraryLoaded;
using testing::RecordedServer;

class TestOtherEventLoop : public QObject
{
    Q_OBJECT

private slots:
    void theClickIsSilent();
};

void TestOtherEventLoop::theClickIsSilent()
{
    QVERIFY2(!QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"),
        "Qt runs GLib's event loop in spite of QT_NO_GLIB");
    RecordedServer pulse;
    QString error;
    QVERIFY2(pulse.start(&error), qPrintable(error));

    const Clock::time_point from = Clock::now();
    {
        TouchClick click;
        QSignalSpy states(&click, &TouchClick::stateChanged);
        click.connectToServer();
        QCOMPARE(click.state(), TouchClick::Unavailable);
        for (int i = 0; i < 3; ++i) {
            click.play();
            QTest::qWait(100);
        }
        click.connectToServer();
        QCOMPARE(click.state(), TouchClick::Unavailable);
        QCOMPARE(states.count(), 1);
        QVERIFY(!libraryLoaded("libpulse"));
        QVERIFY(pulse.server.clients(QStringLiteral("Morvane")).isEmpty());
    }
    // Nor at its end.
    QCoreApplication::processEvents();
    QVERIFY(!libraryLoaded("libpulse"));
    QCOMPARE(pulse.recording.peak(from, Clock::now()), 0);
}

int main(int argc, char** argv)
{
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    TestOtherEventLoop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_othereventloop.moc"
