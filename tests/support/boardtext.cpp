// SPDX-License-Identifier: MIT
// Boards written as text (see boardtext.h).
#include "boardtext.h"

#include "game.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace testing {

bool parseBoard(const QString& text, int* cells)
{
    QString spaced = text;
    const QStringList words = spaced.replace('/', ' ').split(' ', Qt::SkipEmptyParts);
    if (words.size() != 16)
        return false;
    int read[16];
    for (int i = 0; i < 16; ++i) {
        bool number = true;
        read[i] = words[i] == "." ? 0 : words[i].toInt(&number);
        if (!number)
            return false;
    }
    for (int i = 0; i < 16; ++i)
        cells[i] = read[i];
    return true;
}

QString formatBoard(const int* cells)
{
    QStringList rows;
    for (int r = 0; r < 4; ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c) {
            const int v = cells[r * 4 + c];
            row << (v == 0 ? QStringLiteral(".") : QString::number(v));
        }
        rows << row.join(' ');
    }
    return rows.join(" / ");
}

QString canonical(const QString& text)
{
    int cells[16];
    return parseBoard(text, cells) ? formatBoard(cells) : text;
}

void setBoard(const QString& text)
{
    // Test data, not input: a board that does not parse is a broken test,
    // stopped here rather than played on a stale board.
    if (!parseBoard(text, board)) {
        std::fprintf(stderr, "not a board: %s\n", qPrintable(text));
        std::abort();
    }
}

QString boardText()
{
    return formatBoard(board);
}

} // namespace testing
