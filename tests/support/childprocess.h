// SPDX-License-Identifier: MIT
// Runs a child process to its end and collects what it printed. A program
// of this build is started through the emulator when the tests of a cross
// build run under qemu-user: CTest gives its command line (words separated
// by spaces) in MORVANE_TEST_EMULATOR. A system program is started as it
// is, on the build machine.
#ifndef MORVANE_TESTS_SUPPORT_CHILDPROCESS_H
#define MORVANE_TESTS_SUPPORT_CHILDPROCESS_H

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

enum class ProgramKind { System, Built };

struct ChildOptions
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int timeoutMs = 60000;
    // The child's standard error goes to ours instead of into err.
    bool forwardErrors = false;
    // argv[0] as the child sees it; null: the program as given.
    QByteArray argv0;
    // Empty: ours.
    QString workingDirectory;
};

struct ChildResult
{
    // Why it could not start; empty when it started.
    QString error;
    // Ended by itself within the time; killed otherwise.
    bool finished = false;
    bool exitedNormally = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool succeeded() const { return finished && exitedNormally && exitCode == 0; }
};

// The emulator's command line; empty when the tests run natively.
QStringList testEmulator();

// Whether the executable is built for the processor that this test program
// runs on: the same ELF machine.
bool builtForThisMachine(const QString& executable);

ChildResult runChild(ProgramKind kind, const QString& program, const QStringList& args,
    const ChildOptions& options = ChildOptions());

#endif
