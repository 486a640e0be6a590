// SPDX-License-Identifier: MIT
// Started by tst_appdirectory with a chosen argv[0], working directory and
// environment; named as the game names itself.
#include "appdirectory.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("morvane"));
    std::fputs(appDirectory().toLocal8Bit().constData(), stdout);
    return 0;
}
