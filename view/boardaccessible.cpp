// SPDX-License-Identifier: MIT
// The board view's accessible interface and its change announcements.
#include "boardaccessible.h"

#include "game.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace {

class BoardAccessible : public QAccessibleWidget
{
public:
    explicit BoardAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Client)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return QStringLiteral("Board");
        case QAccessible::Description:
            return boardDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

// The board view's class, as installBoardAccessible was given it.
const QMetaObject* boardClass = nullptr;

QAccessibleInterface* boardFactory(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->metaObject()->inherits(boardClass))
        return new BoardAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// What screen readers were last told: the one game of the process, cells,
// score and both flags.
int told[19];
bool toldOnce = false;

} // namespace

QString boardDescription()
{
    QString text;
    for (int row = 0; row < 4; ++row) {
        QStringList cells;
        for (int column = 0; column < 4; ++column) {
            const int value = board[row * 4 + column];
            cells << (value == 0 ? QStringLiteral("empty") : QString::number(value));
        }
        text += QStringLiteral("Row %1: %2. ").arg(row + 1).arg(cells.join(QStringLiteral(", ")));
    }
    text += QStringLiteral("Score: %1.").arg(score);
    // The same precedence as the board's overlay: a win shows over a stuck board.
    if (gameWon != 0)
        text += QStringLiteral(" You won!");
    else if (gameOver != 0)
        text += QStringLiteral(" Game Over!");
    return text;
}

void installBoardAccessible(const QMetaObject& boardViewClass)
{
    if (boardClass)
        return;
    boardClass = &boardViewClass;
    QAccessible::installFactory(boardFactory);
}

void announceBoardChange(QWidget* boardView)
{
    // With no screen reader listening there is no one to tell, and the
    // description is read afresh whenever one asks.
    if (!QAccessible::isActive())
        return;
    int now[19];
    std::copy(std::begin(board), std::end(board), now);
    now[16] = score;
    now[17] = gameWon;
    now[18] = gameOver;
    if (toldOnce && std::equal(std::begin(now), std::end(now), std::begin(told)))
        return;
    std::copy(std::begin(now), std::end(now), told);
    toldOnce = true;
    QAccessibleEvent event(boardView, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}
