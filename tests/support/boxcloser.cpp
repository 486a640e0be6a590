// SPDX-License-Identifier: MIT
// The message-box closer of the tests (see boxcloser.h).
#include "boxcloser.h"

#include "resiconreader.h"
#include "zmessagebox.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <utility>

namespace testing {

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

void printBoxReport(const BoxReport& report)
{
    const QByteArray icon = report.icon == errorIcon() ? "error"
        : report.icon == completeIcon()                ? "complete"
                                                       : "other";
    const QByteArray out = QByteArray::number(report.boxes) + ' ' + icon + ' '
        + QByteArray::number(report.buttons) + '\n' + report.text.toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

std::optional<BoxReport> parseBoxReport(const QByteArray& printed)
{
    const qsizetype end = printed.indexOf('\n');
    const QList<QByteArray> head = printed.left(end).split(' ');
    if (end < 0 || head.size() != 3)
        return std::nullopt;
    BoxReport report;
    bool numbers = false;
    report.boxes = head[0].toInt(&numbers);
    if (!numbers)
        return std::nullopt;
    report.buttons = head[2].toInt(&numbers);
    if (!numbers)
        return std::nullopt;
    if (head[1] == "error")
        report.icon = errorIcon();
    else if (head[1] == "complete")
        report.icon = completeIcon();
    report.text = QString::fromUtf8(printed.mid(end + 1));
    return report;
}

} // namespace testing
