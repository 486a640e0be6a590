// SPDX-License-Identifier: MIT
// The title bar's label. A QLabel repaints the whole of itself at every new
// text, and the title's text changes at every score; but its start, the
// game's name and "Score:", stays, and so do its pixels, since the line is
// laid out from the left. So a new text repaints only from a little before
// the first character that changed to the right edge: the same pixels as a
// whole repaint, for a fraction of the drawing.
//
// A QLabel also lays its whole line out again at every paint, shaping every
// character of it, and draws every glyph of it, whatever part is repainted.
// For a text that ends in a number, the label keeps the layouts of the
// start's words and of each digit, with their glyphs and the part of the
// line that those can ink, and draws the glyphs that can ink the repainted
// part, when that is the same as laying out the whole line: it checks so
// once for each start and font, at the first change of the number, against
// a whole line of that start followed by every pair of digits and spaces,
// and paints as a QLabel does otherwise. Once checked, a new number also
// repaints only from where its changed glyphs, and the old ones, can ink.
#ifndef MORVANE_SHELL_TITLELABEL_H
#define MORVANE_SHELL_TITLELABEL_H

#include <QFont>
#include <QGlyphRun>
#include <QLabel>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <array>
#include <deque>
#include <memory>
#include <vector>

class QPaintEvent;
class QPainter;

class TitleLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TitleLabel(QWidget* parent = nullptr);
    ~TitleLabel() override;

    // setText, repainting only the part that changes when the label shows
    // one left-aligned line of plain text; all of it otherwise.
    void setTitle(const QString& text);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool oneLeftLine(const QString& text) const;
    bool changedInk(QStringView shown, QStringView title, qreal* left, qreal* right) const;
    bool paintInPieces(QPainter& painter, const QRect& repainted);
    bool paintLine(QPainter& painter, const QString& shown);
    bool piecesLayOutAsWhole(const QFont& font);

    // A piece of the text laid out on its own: its advance, its glyphs and
    // the part of the line that they can ink, from its origin (none for
    // spaces).
    struct Piece
    {
        QString text;
        std::unique_ptr<QTextLayout> layout;
        qreal advance;
        QList<QGlyphRun> glyphs;
        bool inked;
        qreal inkLeft;
        qreal inkRight;
    };
    const Piece* keptPiece(QChar c) const;
    const Piece& piece(QStringView text, const QFont& font);
    void addPieces(
        QStringView text, qsizetype numberAt, std::vector<const Piece*>& out, const QFont& font);

    // The last text found to be one plain line.
    mutable QString plainLine;

    // The start of the text last measured, in that font, and its advance.
    QString measured;
    QFont measuredFont;
    qreal measuredAdvance;

    // The start whose pieces are kept, the font (as the painter has it) and
    // resolution they were laid out for, whether a title of that start and
    // a number lays out as its pieces do (Splits) or not (Whole), the number
    // it was first shown with while unchecked, and the pieces.
    QString keptStart;
    QFont keptFont;
    int keptDpi;
    enum { Unchecked, Splits, Whole } keptState;
    QString keptNumber;
    // (A deque, whose elements stay where they are as it grows.) The start's
    // pieces in order, and the digits' and the space's, once laid out.
    std::deque<Piece> kept;
    std::vector<const Piece*> startPieces;
    std::array<const Piece*, 11> numberPieces {};
    void forgetPieces();
};

#endif
