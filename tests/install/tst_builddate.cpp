// SPDX-License-Identifier: MIT
// The build date that the About box shows: written by the build in the
// compiler's __DATE__ form, from SOURCE_DATE_EPOCH when that is set.
#include "childprocess.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>

class TestBuildDate : public QObject
{
    Q_OBJECT

private slots:
    void fromSourceDateEpoch_data();
    void fromSourceDateEpoch();
    void withoutSourceDateEpoch();
};

namespace {

// Runs the build's date script; returns the header it wrote, or a null
// array when it failed.
QByteArray writeDate(const QString& epoch)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("builddate.h");
    ChildOptions options;
    options.environment.remove("SOURCE_DATE_EPOCH");
    if (!epoch.isNull())
        options.environment.insert("SOURCE_DATE_EPOCH", epoch);
    const ChildResult run = runChild(
        ProgramKind::System, CMAKE_COMMAND, { "-DOUTPUT=" + out, "-P", BUILDDATE_SCRIPT }, options);
    if (!run.succeeded())
        return QByteArray();
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray defineOf(const QByteArray& date)
{
    return "#define MORVANE_BUILD_DATE \"" + date + "\"\n";
}

} // namespace

void TestBuildDate::fromSourceDateEpoch_data()
{
    QTest::addColumn<QString>("epoch");
    QTest::addColumn<QByteArray>("date");
    QTest::newRow("the epoch: day padded with a space") << "0" << QByteArray("Jan  1 1970");
    QTest::newRow("a day of two digits") << "1797811200" << QByteArray("Dec 21 2026");
    QTest::newRow("the 9th, padded") << "1788912000" << QByteArray("Sep  9 2026");
    QTest::newRow("last second of a day, in UTC") << "1798243199" << QByteArray("Dec 25 2026");
    QTest::newRow("leap day") << "1709164800" << QByteArray("Feb 29 2024");
}

void TestBuildDate::fromSourceDateEpoch()
{
    QFETCH(QString, epoch);
    QFETCH(QByteArray, date);
    const QByteArray header = writeDate(epoch);
    QVERIFY2(header.endsWith(defineOf(date)), header.constData());
}

void TestBuildDate::withoutSourceDateEpoch()
{
    // The build's own clock, in UTC as with SOURCE_DATE_EPOCH.
    const QDate before = QDateTime::currentDateTimeUtc().date();
    const QByteArray header = writeDate(QString());
    const QDate after = QDateTime::currentDateTimeUtc().date();
    const QLocale c = QLocale::c();
    const auto form = [&](QDate d) {
        return c.toString(d, "MMM").toLatin1() + ' '
            + QByteArray::number(d.day()).rightJustified(2, ' ') + ' '
            + QByteArray::number(d.year());
    };
    QVERIFY2(header.endsWith(defineOf(form(before))) || header.endsWith(defineOf(form(after))),
        header.constData());
}

QTEST_GUILESS_MAIN(TestBuildDate)
#include "tst_builddate.moc"
