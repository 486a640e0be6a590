// SPDX-License-Identifier: MIT
// Closes the message boxes that come up while it lives, each with its first
// button as the player would, and keeps what each one showed.
#ifndef MORVANE_TESTS_SUPPORT_BOXCLOSER_H
#define MORVANE_TESTS_SUPPORT_BOXCLOSER_H

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;
class ZMessageBox;

namespace testing {

// What one box showed.
struct SeenBox
{
    QString text;
    QImage icon;
    QWidget* parent = nullptr;
    QString caption; // its first button's
    int buttons = 0;
};

class BoxCloser : public QObject
{
public:
    // Each box is closed as soon as it shows, or, with ready, once ready
    // says of it that it is done (a box whose icon comes later).
    explicit BoxCloser(std::function<bool(const ZMessageBox*)> ready = nullptr);

    // Every box closed so far, in order.
    QList<SeenBox> seen;

    // Runs the event loop until count boxes have come and gone, or ten
    // seconds have passed; whether they did.
    bool waitFor(int count);

private:
    void closeActiveBox();

    std::function<bool(const ZMessageBox*)> ready;
    QTimer poll;
};

// The icons of a report's outcome, as the system draws them.
QImage completeIcon();
QImage errorIcon();

// What the message boxes shown during a command said: their number, and the
// last one's text, icon and button count.
struct BoxReport
{
    int boxes = 0;
    QString text;
    QImage icon;
    int buttons = 0;
};

// Runs the command with a BoxCloser; with awaitBoxes, goes on running the
// event loop until that many boxes have come and gone (for boxes that a
// timer brings), or ten seconds have passed.
BoxReport closingBoxes(const std::function<void()>& command, int awaitBoxes = 0);

} // namespace testing

#endif
