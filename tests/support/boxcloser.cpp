// SPDX-License-Identifier: MIT
// The message-box closer of the tests (see boxcloser.h).
#include "boxcloser.h"

#include "resiconreader.h"
#include "zmessagebox.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <utility>

namespace testing {

// Lets a test run past modal message boxes. A 5 ms timer looks at the active modal widget; when
// that is a visible ZMessageBox that ready accepts, its contents are kept and its first button
// clicked, otherwise the next tick tries again. The timer also fires inside a box's own event
// loop, so a command blocked on a box can go on. closingBoxes wraps a command in this and reports
// the last box.
BoxCloser::BoxCloser(std::function<bool(const ZMessageBox*)> ready)
    : ready(std::move(ready))
{
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, &BoxCloser::closeActiveBox);
    poll.start();
}

void BoxCloser::closeActiveBox()
{
    auto* box = qobject_cast<ZMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || (ready && !ready(box)))
        return;
    const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    // Kept before the click, since closing the box may let its owner destroy it.
    seen << SeenBox { box->text(), box->iconPixmap().toImage(), box->parentWidget(),
        buttons.isEmpty() ? QString() : buttons.first()->text(), int(buttons.size()) };
    if (buttons.isEmpty())
        box->reject();
    else
        buttons.first()->click();
}

bool BoxCloser::waitFor(int count)
{
    return QTest::qWaitFor([this, count] { return seen.size() >= count; }, 10000);
}

QImage completeIcon()
{
    return RES_ICON_Reader().getIcon("Dialog_Complete", true).toImage();
}

QImage errorIcon()
{
    return RES_ICON_Reader().getIcon("Dialog_Error", true).toImage();
}

BoxReport closingBoxes(const std::function<void()>& command, int awaitBoxes)
{
    BoxCloser closer;
    command();
    if (awaitBoxes > 0)
        closer.waitFor(awaitBoxes);
    BoxReport report;
    report.boxes = int(closer.seen.size());
    if (!closer.seen.isEmpty()) {
        const SeenBox& last = closer.seen.last();
        report.text = last.text;
        report.icon = last.icon;
        report.buttons = last.buttons;
    }
    return report;
}

} // namespace testing
