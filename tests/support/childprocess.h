// SPDX-License-Identifier: MIT
// Child processes of the tests. A program of this build is started through
// the emulator when the tests of a cross build run under qemu-user: CTest
// gives its command line (words separated by spaces) in
// MORVANE_TEST_EMULATOR. A system program is started as it is, on the
// build machine.
#ifndef MORVANE_TESTS_SUPPORT_CHILDPROCESS_H
#define MORVANE_TESTS_SUPPORT_CHILDPROCESS_H

#include <QByteArray>
#include <QByteArrayList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

enum class ProgramKind { System, Built };

struct ChildOptions
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // For finish(): from its call to the child's end.
    int timeoutMs = 60000;
    // The child's standard error goes to ours instead of into err.
    bool forwardErrors = false;
    // Its standard output and error go to /dev/null: for a chatty child
    // that nobody reads while it runs.
    bool discardOutput = false;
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
    // What it printed (on stdout, less the lines taken by readLine).
    QByteArray out;
    QByteArray err;

    bool succeeded() const { return finished && exitedNormally && exitCode == 0; }
};

// A child with pipes on its standard input, output and error.
class ChildProcess
{
public:
    ChildProcess() = default;
    // A child still running is killed.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False, with the reason in error(), when it could not start.
    bool start(ProgramKind kind, const QString& program, const QStringList& args,
        const ChildOptions& options = ChildOptions());
    QString error() const { return result.error; }
    pid_t pid() const { return child; }
    // The next line it prints, without its end; null when it ends its output
    // or the time is up first.
    QByteArray readLine(int timeoutMs);
    // To its standard input, all of it; false when it is closed.
    bool write(const QByteArray& bytes);
    // Closes its input, collects its outputs and waits for its end, killing
    // it when the options' time is up first.
    ChildResult finish();

private:
    bool readSome(int timeoutMs);

    pid_t child = -1;
    int input = -1;
    int outputs[2] = { -1, -1 };
    int timeoutMs = 0;
    ChildResult result;
};

// The emulator's command line; empty when the tests run natively.
QStringList testEmulator();

// The command line that starts a program of this build with argv[0] as
// given (null: the program as given): through the emulator when there is
// one, the program itself otherwise.
QByteArrayList builtProgramCommand(const QString& program, const QByteArray& argv0 = QByteArray());

// A time to wait for a program of this build: as given natively, ten times
// as long under the emulator, which runs a program about that much slower
// (more with the sanitizers, on a busy machine).
int forBuiltProgram(int ms);

// start() and finish() in one.
ChildResult runChild(ProgramKind kind, const QString& program, const QStringList& args,
    const ChildOptions& options = ChildOptions());

// Starts strace on the running process pid with the options given (which
// calls, on what, slowed down how: "-P", path, "-e", "inject=..."), its
// output thrown away, and returns once it has attached: false, with the
// reason in strace's error(), when it did not within 20 seconds. The calls
// are those of pid's main thread, on which the program saves.
bool startTracer(ChildProcess& strace, pid_t pid, const QStringList& options);

// Whether the executable is built for the processor that this test program
// runs on: the same ELF machine.
bool builtForThisMachine(const QString& executable);

#endif
