// SPDX-License-Identifier: MIT
// The title bar's label (see titlelabel.h).
#include "titlelabel.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QStyle>
#include <QTextDocument>
#include <QTextLine>
#include <QTextOption>
#include <QtMath>

#include <algorithm>

namespace {

// What a glyph can ink beyond its box: the rounding of its edges to the
// pixels of any scale, and of its place to the rasteriser's steps.
const qreal inkMargin = 2;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The place of a number's character among the kept pieces: a digit, or the
// space; -1 for any other.
int numberIndex(QChar c)
{
    return isDigit(c) ? c.unicode() - '0' : c == QLatin1Char(' ') ? 10 : -1;
}

// One line laid out as QPainter::drawText lays out a label's left-aligned
// line: left to right, with no width to wrap at, from the layout's origin.
void layOut(QTextLayout& layout, const QString& text, const QFont& font)
{
    layout.setText(text);
    layout.setFont(font);
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

// The glyphs of a layout and their places, moved right by dx.
void addGlyphs(const QTextLayout& layout, qreal dx, QList<quint32>& glyphs, QList<QPointF>& places)
{
    for (const QGlyphRun& run : layout.glyphRuns()) {
        glyphs += run.glyphIndexes();
        for (const QPointF& p : run.positions())
            places += p + QPointF(dx, 0);
    }
}

} // namespace

TitleLabel::TitleLabel(QWidget* parent)
    : QLabel(parent)
    , measuredAdvance(0)
    , keptDpi(0)
    , keptState(Unchecked)
{
}

TitleLabel::~TitleLabel() = default;

// A text is looked at again and again (as the next title, as the one shown,
// at its paint), so the last one found to be a plain line is remembered.
bool TitleLabel::oneLeftLine(const QString& text) const
{
    if (wordWrap() || (alignment() & Qt::AlignHorizontal_Mask) != Qt::AlignLeft
        || textFormat() == Qt::RichText || layoutDirection() != Qt::LeftToRight || margin() != 0
        || indent() > 0 || frameWidth() != 0)
        return false;
    if (text == plainLine)
        return true;
    if (Qt::mightBeRichText(text) || text.isRightToLeft() || text.contains(QLatin1Char('\n')))
        return false;
    plainLine = text;
    return true;
}

void TitleLabel::setTitle(const QString& title)
{
    const QString shown = text();
    if (!oneLeftLine(shown) || !oneLeftLine(title) || !isVisible() || !updatesEnabled()) {
        setText(title);
        return;
    }
    qsizetype same = 0;
    while (same < shown.size() && same < title.size() && shown[same] == title[same])
        ++same;
    if (same == shown.size() && same == title.size())
        return;

    // The characters before the change keep their places. The start that
    // stays is measured once: the titles share it, and whatever more of it a
    // new text keeps is repainted as well.
    const QStringView kept = QStringView(shown).left(same);
    if (!kept.startsWith(measured) || font() != measuredFont || measured.isEmpty() != (same == 0)) {
        measured = kept.toString();
        measuredFont = font();
        measuredAdvance = QFontMetricsF(measuredFont).horizontalAdvance(measured);
    }
    // Where the pieces tell, the part that the old and the new glyphs ink;
    // otherwise from one line height before the change (more than any
    // glyph's overhang, and the shaping of the last few characters before
    // it may follow what comes after them) to the right edge.
    const QRect area = contentsRect();
    qreal left = 0;
    qreal right = 0;
    QRect changed;
    if (changedInk(shown, title, &left, &right)) {
        const int from = qFloor(area.left() + left - inkMargin);
        const int to = qCeil(area.left() + right + inkMargin);
        if (right > left)
            changed = QRect(from, area.top(), to - from, area.height()) & area;
    } else {
        const int from = qFloor(area.left() + measuredAdvance - QFontMetricsF(font()).height());
        changed = QRect(from, area.top(), area.right() + 1 - from, area.height()) & area;
    }

    // QLabel asks for all of itself to be repainted; that request is held
    // back while the text is set, and the changed part asked for instead.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(title);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (!changed.isEmpty())
        update(changed);
}

// The part of the line, from its left, that the glyphs after the measured
// start can ink, in the text shown and in the new one: false where that is
// not known, since the pieces may not lay out as the whole line, or the
// characters after the measured start are not all of kept pieces. Spaces
// ink nothing, so a change of spaces alone leaves an empty part.
bool TitleLabel::changedInk(QStringView shown, QStringView title, qreal* left, qreal* right) const
{
    if (keptState != Splits || measured.size() < keptStart.size() || !shown.startsWith(keptStart)
        || !title.startsWith(keptStart) || logicalDpiY() != keptDpi)
        return false;
    *left = measuredAdvance;
    *right = measuredAdvance;
    bool inked = false;
    for (const QStringView tail : { shown.mid(measured.size()), title.mid(measured.size()) }) {
        qreal x = measuredAdvance;
        for (const QChar c : tail) {
            const Piece* p = keptPiece(c);
            if (!p)
                return false;
            if (p->inked) {
                *left = inked ? qMin(*left, x + p->inkLeft) : x + p->inkLeft;
                *right = inked ? qMax(*right, x + p->inkRight) : x + p->inkRight;
                inked = true;
            }
            x += p->advance;
        }
    }
    return true;
}

const TitleLabel::Piece* TitleLabel::keptPiece(QChar c) const
{
    const int number = numberIndex(c);
    return number >= 0 ? numberPieces[number] : nullptr;
}

void TitleLabel::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    if (paintInPieces(painter, e->rect()))
        return;
    painter.end();
    QLabel::paintEvent(e);
}

const TitleLabel::Piece& TitleLabel::piece(QStringView text, const QFont& font)
{
    const int number = text.size() == 1 ? numberIndex(text[0]) : -1;
    if (number >= 0 && numberPieces[number])
        return *numberPieces[number];
    for (const Piece& p : kept) {
        if (p.text == text)
            return p;
    }
    Piece p { text.toString(), std::make_unique<QTextLayout>(), 0, {}, false, 0, 0 };
    layOut(*p.layout, p.text, font);
    p.advance = p.layout->lineAt(0).cursorToX(int(text.size()));
    p.glyphs = p.layout->glyphRuns();
    for (const QGlyphRun& run : std::as_const(p.glyphs)) {
        const QRawFont face = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> places = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < places.size(); ++i) {
            const QRectF box = face.boundingRect(indexes[i]).translated(places[i]);
            if (box.isEmpty())
                continue;
            p.inkLeft = p.inked ? qMin(p.inkLeft, box.left()) : box.left();
            p.inkRight = p.inked ? qMax(p.inkRight, box.right()) : box.right();
            p.inked = true;
        }
    }
    kept.push_back(std::move(p));
    if (number >= 0)
        numberPieces[number] = &kept.back();
    return kept.back();
}

void TitleLabel::forgetPieces()
{
    kept.clear();
    startPieces.clear();
    numberPieces.fill(nullptr);
}

// The start's words, each with the spaces after it, then each character of
// the number from numberAt on.
void TitleLabel::addPieces(
    QStringView text, qsizetype numberAt, std::vector<const Piece*>& out, const QFont& font)
{
    // The kept start's pieces are looked up once, then remembered.
    const bool keptOne = text.left(numberAt) == keptStart;
    if (keptOne && !startPieces.empty()) {
        out.insert(out.end(), startPieces.begin(), startPieces.end());
    } else {
        const size_t first = out.size();
        qsizetype from = 0;
        for (qsizetype i = 1; i <= numberAt; ++i) {
            if (i == numberAt || (text[i - 1] == QLatin1Char(' ') && text[i] != QLatin1Char(' '))) {
                out.push_back(&piece(text.mid(from, i - from), font));
                from = i;
            }
        }
        if (keptOne)
            startPieces.assign(out.begin() + qsizetype(first), out.end());
    }
    for (qsizetype i = numberAt; i < text.size(); ++i)
        out.push_back(&piece(text.mid(i, 1), font));
}

// Paints a text that ends in a number as QLabel does, from the kept pieces
// that reach into the repainted part; false, painting nothing, for a text
// that cannot be painted so.
bool TitleLabel::paintInPieces(QPainter& painter, const QRect& repainted)
{
    // A style sheet's style draws a label's text in its own way.
    const QString shown = text();
    if (!isEnabled() || buddy() || !oneLeftLine(shown)
        || (alignment() & Qt::AlignVertical_Mask) != Qt::AlignVCenter
        || style()->inherits("QStyleSheetStyle")
        || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
        || shown.contains(QLatin1Char('&')) || shown.contains(QLatin1Char('\t')))
        return false;
    // The number and the spaces in and after it; the start ends in a space.
    qsizetype at = shown.size();
    while (at > 0 && (isDigit(shown[at - 1]) || shown[at - 1] == QLatin1Char(' ')))
        --at;
    while (at < shown.size() && shown[at] == QLatin1Char(' '))
        ++at;
    if (at == 0 || at == shown.size() || shown[at - 1] != QLatin1Char(' '))
        return false;

    const QFont& font = painter.font();
    const QStringView start = QStringView(shown).left(at);
    // A new start or font is painted as a QLabel paints, and checked at the
    // first paint of another number after it: neither the start nor a title
    // that never changes waits for the check.
    if (start != keptStart || font != keptFont || logicalDpiY() != keptDpi) {
        forgetPieces();
        keptStart = start.toString();
        keptFont = font;
        keptDpi = logicalDpiY();
        keptState = Unchecked;
        keptNumber = shown.mid(at);
        return paintLine(painter, shown);
    }
    if (keptState == Unchecked) {
        if (QStringView(shown).mid(at) == keptNumber)
            return paintLine(painter, shown);
        keptState = piecesLayOutAsWhole(font) ? Splits : Whole;
        keptNumber.clear();
    }
    if (keptState != Splits)
        return false;

    std::vector<const Piece*> pieces;
    addPieces(shown, at, pieces, font);
    // Centred in the contents as QPainter::drawText centres a line; a line
    // that would not fit is clipped there, and left to QLabel.
    const QTextLine first = pieces.front()->layout->lineAt(0);
    const qreal height = first.ascent() + first.descent();
    qreal width = 0;
    qreal inked = 0;
    for (const Piece* p : pieces) {
        const QTextLine line = p->layout->lineAt(0);
        if (line.ascent() != first.ascent() || line.descent() != first.descent())
            return false;
        if (p->inked)
            inked = width + line.naturalTextWidth();
        width += p->advance;
    }
    const QRectF area(contentsRect());
    const qreal top = area.top() + (area.height() - height) / 2;
    if (!area.contains(QRectF(area.left(), top, inked, height)))
        return false;

    // Only the glyphs that can ink the repainted part are drawn, each where
    // the whole line places it.
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    qreal x = area.left();
    for (const Piece* p : pieces) {
        if (p->inked && x + p->inkRight + inkMargin >= repainted.left()
            && x + p->inkLeft - inkMargin <= repainted.right() + 1) {
            for (const QGlyphRun& run : p->glyphs)
                painter.drawGlyphRun(QPointF(x, top), run);
        }
        x += p->advance;
    }
    return true;
}

// Paints the whole line where QLabel paints it, with the same glyphs at the
// same places, but shaped as one run rather than laid out in lines: the line
// breaking of a layout looks up every space in a table of Qt's that nothing
// else reads before the first frame. Only for a line that fits and whose
// characters are all in the font, so that its height is the font's; false,
// painting nothing, otherwise.
bool TitleLabel::paintLine(QPainter& painter, const QString& shown)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    for (const QChar c : shown) {
        if (!metrics.inFont(c))
            return false;
    }
    const qreal height = metrics.ascent() + metrics.descent();
    const QRectF area(contentsRect());
    const qreal top = area.top() + (area.height() - height) / 2;
    if (!area.contains(QRectF(area.left(), top, metrics.horizontalAdvance(shown), height)))
        return false;
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    painter.drawText(QPointF(area.left(), top + metrics.ascent()), shown);
    return true;
}

// Whether a title of the kept start and any number lays out as its pieces
// do: the start followed by every pair of digits and spaces, laid out
// whole, has the same glyphs at the same places as its pieces laid out
// apart, each moved by the advances before it. The pieces of a number are
// single characters, so no pair may shape otherwise than its characters do
// alone.
bool TitleLabel::piecesLayOutAsWhole(const QFont& font)
{
    const QLatin1String chars("0123456789 ");
    QString title = keptStart;
    for (const char a : chars) {
        for (const char b : chars) {
            title += QLatin1Char(a);
            title += QLatin1Char(b);
        }
    }
    QTextLayout whole;
    layOut(whole, title, font);
    QList<quint32> wholeGlyphs, apartGlyphs;
    QList<QPointF> wholePlaces, apartPlaces;
    addGlyphs(whole, 0, wholeGlyphs, wholePlaces);
    std::vector<const Piece*> pieces;
    addPieces(title, keptStart.size(), pieces, font);
    // Each piece's glyphs are read once, however often it comes.
    struct Glyphs
    {
        const Piece* piece;
        QList<quint32> glyphs;
        QList<QPointF> places;
    };
    std::vector<Glyphs> read;
    const QTextLine w = whole.lineAt(0);
    qreal x = 0;
    for (const Piece* p : pieces) {
        auto g
            = std::find_if(read.begin(), read.end(), [p](const Glyphs& r) { return r.piece == p; });
        if (g == read.end()) {
            const QTextLine line = p->layout->lineAt(0);
            if (line.ascent() != w.ascent() || line.descent() != w.descent())
                return false;
            read.push_back({ p, {}, {} });
            g = read.end() - 1;
            addGlyphs(*p->layout, 0, g->glyphs, g->places);
        }
        apartGlyphs += g->glyphs;
        for (const QPointF& place : g->places)
            apartPlaces += place + QPointF(x, 0);
        x += p->advance;
    }
    return wholeGlyphs == apartGlyphs && wholePlaces == apartPlaces;
}
