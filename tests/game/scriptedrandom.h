// Test helpers for the game core: a scripted random source, and boards
// written as text (four rows of four numbers, top to bottom, "." for an empty
// cell, rows optionally separated by "/").
#ifndef MORVANE_TESTS_SCRIPTEDRANDOM_H
#define MORVANE_TESTS_SCRIPTEDRANDOM_H

#include "game.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testing {

// Hands out the queued numbers in order, then 0, and counts every draw.
struct ScriptedRandom
{
    static QList<int>& queue()
    {
        static QList<int> q;
        return q;
    }
    static int& draws()
    {
        static int n = 0;
        return n;
    }
    static int next()
    {
        ++draws();
        return queue().isEmpty() ? 0 : queue().takeFirst();
    }
    static void use(const QList<int>& numbers)
    {
        queue() = numbers;
        draws() = 0;
        gameRandom = next;
    }
};

inline void parseBoard(const QString& text, int* cells)
{
    QString spaced = text;
    const QStringList words = spaced.replace('/', ' ').split(' ', Qt::SkipEmptyParts);
    Q_ASSERT_X(words.size() == 16, "parseBoard", qPrintable(text));
    for (int i = 0; i < 16; ++i)
        cells[i] = words[i] == "." ? 0 : words[i].toInt();
}

inline QString formatBoard(const int* cells)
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

// The same board in the canonical form that boardText() returns.
inline QString canonical(const QString& text)
{
    int cells[16];
    parseBoard(text, cells);
    return formatBoard(cells);
}

inline void setBoard(const QString& text)
{
    parseBoard(text, board);
}
inline QString boardText()
{
    return formatBoard(board);
}

} // namespace testing

#endif
