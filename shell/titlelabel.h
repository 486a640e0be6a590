// SPDX-License-Identifier: MIT
// The title bar's label. A QLabel repaints the whole of itself at every new
// text, and the title's text changes at every score; but its start, the
// game's name and "Score:", stays, and so do its pixels, since the line is
// laid out from the left. So a new text repaints only from a little before
// the first character that changed to the right edge: the same pixels as a
// whole repaint, for a fraction of the drawing.
#ifndef MORVANE_SHELL_TITLELABEL_H
#define MORVANE_SHELL_TITLELABEL_H

#include <QFont>
#include <QLabel>
#include <QString>

class TitleLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TitleLabel(QWidget* parent = nullptr);
    ~TitleLabel() override;

    // setText, repainting only the part that changes when the label shows
    // one left-aligned line of plain text; all of it otherwise.
    void setTitle(const QString& text);

private:
    // The start of the text last measured, in that font, and its advance.
    QString measured;
    QFont measuredFont;
    qreal measuredAdvance;
};

#endif
