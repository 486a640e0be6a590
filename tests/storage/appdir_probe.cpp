// SPDX-License-Identifier: MIT
// Started by tst_messagebox with a chosen argv[0] and working directory.
#include "appdirectory.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::fputs(appDirectory().toLocal8Bit().constData(), stdout);
    return 0;
}
