// SPDX-License-Identifier: MIT
// The saved game file as the end-to-end tests read and write it: its values
// taken from the 84 bytes on their own terms (big-endian fields), not
// through the program's code.
#ifndef MORVANE_TESTS_E2E_SAVEFILE_H
#define MORVANE_TESTS_E2E_SAVEFILE_H

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace e2e {

struct SaveFile
{
    quint32 julianDay = 0;
    quint32 msecs = 0;
    qint32 cells[16] = {};
    qint32 score = 0;
    qint32 gameWon = 0;
    qint32 gameOver = 0;

    static std::optional<SaveFile> parse(const QByteArray& bytes);
    QByteArray bytes() const;
};

} // namespace e2e

#endif
