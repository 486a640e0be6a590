// SPDX-License-Identifier: MIT
// Tests of a cross build run under qemu-user, and CTest tells them so in
// MORVANE_TEST_EMULATOR (the emulator's command line, words separated by
// spaces). A test that starts a program of this build starts it through the
// emulator; one whose child cannot start under this emulator at all says so
// and skips.
#ifndef MORVANE_TESTS_SUPPORT_EMULATOR_H
#define MORVANE_TESTS_SUPPORT_EMULATOR_H

#include <QByteArrayList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

// The emulator's command line; empty when the tests run natively.
QStringList testEmulator();

// Starts a program of this build (not a system one): through the emulator
// when there is one.
void startBuiltProgram(QProcess& process, const QString& program, const QStringList& args);

// The arguments for execv() of a program of this build with argv[0] given
// as it is: natively the program itself; under the emulator, the emulator
// told to pass that argv[0] on. The first element is the file to execute.
QByteArrayList builtProgramExecArgs(const QByteArray& program, const QByteArray& argv0);

// Why QProcess cannot start a child here, or an empty string when it can.
// Only under the emulator: natively a failed start is the test's failure.
QString childStartProblem();

#define MORVANE_SKIP_UNLESS_CHILDREN_START()                                                       \
    do {                                                                                           \
        const QString problem = childStartProblem();                                               \
        if (!problem.isEmpty())                                                                    \
            QSKIP(qPrintable(problem));                                                            \
    } while (false)

#endif
