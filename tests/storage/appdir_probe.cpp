// SPDX-License-Identifier: MIT
// Started by tst_appdirectory with a chosen argv[0], working directory and
// environment: prints appDirectory(), or with --data userDataDirectory() as
// the game, named morvane, works it out.
#include "appdirectory.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--data") == 0) {
        QCoreApplication::setApplicationName(QStringLiteral("morvane"));
        std::fputs(userDataDirectory().toLocal8Bit().constData(), stdout);
        return 0;
    }
    std::fputs(appDirectory().toLocal8Bit().constData(), stdout);
    return 0;
}
