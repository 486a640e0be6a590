// SPDX-License-Identifier: MIT
#include "emulator.h"

#include <QFile>

QStringList testEmulator()
{
    // An unset variable gives an empty list, not a list of one empty word, and the callers take
    // isEmpty() to mean a native run.
    return QString::fromLocal8Bit(qgetenv("MORVANE_TEST_EMULATOR"))
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void startBuiltProgram(QProcess& process, const QString& program, const QStringList& args)
{
    QStringList command = testEmulator();
    if (command.isEmpty()) {
        process.start(program, args);
        return;
    }
    // With the emulator "qemu-arm -L /lib", this starts qemu-arm with the arguments -L, /lib,
    // program and then args.
    command << program << args;
    const QString emulator = command.takeFirst();
    process.start(emulator, command);
}

QByteArrayList builtProgramExecArgs(const QByteArray& program, const QByteArray& argv0)
{
    const QStringList emulator = testEmulator();
    if (emulator.isEmpty())
        return { program, argv0 };
    QByteArrayList args;
    for (const QString& word : emulator)
        args << QFile::encodeName(word);
    // qemu-user's option for the argv[0] that the program sees.
    args.insert(1, args.first());
    args << "-0" << argv0 << program;
    return args;
}

QString childStartProblem()
{
    // The static's initializer runs the probe once per test process; later calls return the same
    // answer without starting anything.
    static const QString problem = [] {
        const QStringList emulator = testEmulator();
        if (emulator.isEmpty())
            return QString();
        // A system program, started directly: whether QProcess can start
        // anything at all under this emulator.
        QProcess probe;
        probe.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QStringLiteral("exit 0") });
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0)
            return QString();
        return QStringLiteral("QProcess cannot start a child under %1 (%2): this emulator rejects "
                              "the clone() flags that Qt uses to start one")
            .arg(emulator.first(), probe.errorString());
    }();
    return problem;
}
