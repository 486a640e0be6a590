// SPDX-License-Identifier: MIT
// The floors of the start and key benchmarks, bare Qt Widgets programs.
//   bench_bare            the start's: what the phone's screen shows at
//                         start, a 240 x 320 window with a label
//   bench_bare keys SCALE the key's: a window of the main window's size at
//                         that scale (240 x 320 times SCALE; on Wayland the
//                         compositor's), in which a plain widget lying where
//                         the game's board lies repaints itself at once on
//                         every key press, copying the other of two pictures
//                         of its size drawn beforehand into the window; F10
//                         opens one menu with the main menu's entries, whose
//                         "About..." opens one message box of the About box's
//                         kind, both with their fonts at the scale.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The phone's screen and the board's place in it: below the 28-pixel title,
// above the 34-pixel soft keys.
const int screenWidth = 240;
const int screenHeight = 320;
const int boardTop = 28;
const int boardHeight = 258;

// Shows one of two pictures of its own size, drawn beforehand, and the other
// one after each key: a copy into the window, as a widget that shows a
// picture must make, at the window's device pixels.
class Board : public QWidget
{
public:
    explicit Board(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_F10) {
            e->ignore();
            return;
        }
        odd = !odd;
        repaint(0, 0, width(), height());
    }
    void paintEvent(QPaintEvent*) override
    {
        const qreal ratio = devicePixelRatio();
        const QSize size = (QSizeF(this->size()) * ratio).toSize();
        // Opaque pictures in a format without alpha, which are copied line by
        // line: a platform's own format may have alpha (Wayland's), whose
        // pixmaps are blended pixel by pixel even when opaque.
        if (pictures[0].size() != size) {
            for (int i = 0; i < 2; ++i) {
                QImage picture(size, QImage::Format_RGB32);
                picture.fill(i ? QColor(0xCD, 0xC1, 0xB4) : QColor(0xBB, 0xAD, 0xA0));
                pictures[i] = QPixmap::fromImage(std::move(picture), Qt::NoFormatConversion);
            }
        }
        QPainter p(this);
        p.scale(1 / ratio, 1 / ratio);
        p.drawPixmap(0, 0, pictures[odd]);
    }

private:
    bool odd = false;
    QPixmap pictures[2];
};

class Window : public QWidget
{
public:
    explicit Window(qreal scale)
        : board(new Board(this))
        , menu(new QMenu(this))
    {
        resize(qRound(screenWidth * scale), qRound(screenHeight * scale));
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * scale);
        menu->setFont(f);
        for (const char* text :
            { "Take Screenshot", "", "Save Game", "Load Game", "Reset Game", "", "Touch Sounds" }) {
            if (*text)
                menu->addAction(QString::fromLatin1(text))
                    ->setCheckable(std::strcmp(text, "Touch Sounds") == 0);
            else
                menu->addSeparator();
        }
        menu->actions().last()->setChecked(true);
        QMenu* tiles = menu->addMenu(QStringLiteral("Tiles"));
        tiles->setFont(f);
        tiles->addAction(QStringLiteral("Rounded"))->setCheckable(true);
        tiles->addAction(QStringLiteral("Rectangle"))->setCheckable(true);
        menu->addSeparator();
        QObject::connect(
            menu->addAction(QStringLiteral("About...")), &QAction::triggered, this, [this, f] {
                QMessageBox box(QMessageBox::Information, QString(),
                    QStringLiteral("<h3>About</h3><br><font size=\"2\">A bare program.<br><br>"
                                   "Version: 1.0<br><u>nowhere</u></font>"),
                    QMessageBox::Close, this);
                box.setFont(f);
                box.exec();
            });
        menu->addAction(QStringLiteral("Exit"));
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F10), this);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] {
            menu->popup(mapToGlobal(QPoint(0, height() - menu->sizeHint().height())));
            menu->setActiveAction(menu->actions().first());
        });
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const qreal fit = qMin(qreal(width()) / screenWidth, qreal(height()) / screenHeight);
        const int left = (width() - qRound(screenWidth * fit)) / 2;
        const int top = (height() - qRound(screenHeight * fit)) / 2;
        board->setGeometry(left, top + qRound(boardTop * fit), qRound(screenWidth * fit),
            qRound(boardHeight * fit));
    }

private:
    Board* board;
    QMenu* menu;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "keys") == 0) {
        Window window(std::atof(argv[2]));
        window.show();
        return app.exec();
    }
    QWidget window;
    window.setFixedSize(240, 320);
    QLabel label(QStringLiteral("Morvane"), &window);
    label.move(10, 4);
    window.show();
    return app.exec();
}
