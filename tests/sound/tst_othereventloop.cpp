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

#include <cstdio>
#include <cstring>

using testing::Clock;
using testing::RecordedServer;

namespace {

// Whether a library of that name is mapped into this process.
bool loaded(const char* name)
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps))
        found = std::strstr(line, name) != nullptr;
    std::fclose(maps);
    return found;
}

} // namespace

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

    TouchClick click;
    QSignalSpy states(&click, &TouchClick::stateChanged);
    const Clock::time_point from = Clock::now();
    click.connectToServer();
    QCOMPARE(click.state(), TouchClick::Unavailable);
    for (int i = 0; i < 3; ++i) {
        click.play();
        QTest::qWait(100);
    }
    click.connectToServer();
    QCOMPARE(click.state(), TouchClick::Unavailable);
    QCOMPARE(states.count(), 1);
    QVERIFY(!loaded("libpulse"));
    QVERIFY(pulse.server.clients(QStringLiteral("Morvane")).isEmpty());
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
