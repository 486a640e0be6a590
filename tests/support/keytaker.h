// SPDX-License-Identifier: MIT
// A stand-in for the board view in the tests of the framework: takes the
// keyboard focus, as the board does, and keeps the keys it gets.
#ifndef MORVANE_TESTS_SUPPORT_KEYTAKER_H
#define MORVANE_TESTS_SUPPORT_KEYTAKER_H

#include <QKeyEvent>
#include <QList>
#include <QWidget>

namespace testing {

class KeyTaker : public QWidget
{
public:
    explicit KeyTaker(QWidget* parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys << e->key(); }
};

} // namespace testing

#endif
