// SPDX-License-Identifier: MIT
// The title bar's label (see titlelabel.h).
#include "titlelabel.h"

#include <QFontMetricsF>
#include <QTextDocument>
#include <QtMath>

TitleLabel::TitleLabel(QWidget* parent)
    : QLabel(parent)
    , measuredAdvance(0)
{
}

TitleLabel::~TitleLabel() = default;

void TitleLabel::setTitle(const QString& title)
{
    const QString shown = text();
    const bool oneLeftLine = !wordWrap()
        && (alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignLeft && textFormat() != Qt::RichText
        && !Qt::mightBeRichText(title) && !Qt::mightBeRichText(shown)
        && layoutDirection() == Qt::LeftToRight && !title.isRightToLeft() && !shown.isRightToLeft()
        && !title.contains(QLatin1Char('\n')) && !shown.contains(QLatin1Char('\n')) && margin() == 0
        && indent() <= 0 && frameWidth() == 0;
    if (!oneLeftLine || !isVisible() || !updatesEnabled()) {
        setText(title);
        return;
    }
    qsizetype same = 0;
    while (same < shown.size() && same < title.size() && shown[same] == title[same])
        ++same;
    if (same == shown.size() && same == title.size())
        return;

    // The characters before the change keep their places; a glyph may reach
    // beyond its advance, and the shaping of the last few may follow what
    // comes after them, so the repaint starts one line height (more than any
    // glyph's overhang) before the first one that changed.
    // The start that stays is measured once: the titles share it, and
    // whatever more of it a new text keeps is repainted as well.
    const QStringView kept = QStringView(shown).left(same);
    if (!kept.startsWith(measured) || font() != measuredFont || measured.isEmpty() != (same == 0)) {
        measured = kept.toString();
        measuredFont = font();
        measuredAdvance = QFontMetricsF(measuredFont).horizontalAdvance(measured);
    }
    const QRect area = contentsRect();
    const qreal lineHeight = QFontMetricsF(measuredFont).height();
    const int from = qMax(area.left(), qFloor(area.left() + measuredAdvance - lineHeight));

    // QLabel asks for all of itself to be repainted; that request is held
    // back while the text is set, and the changed part asked for instead.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(title);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    update(QRect(from, area.top(), area.right() + 1 - from, area.height()));
}
