// SPDX-License-Identifier: MIT
// The main window: its construction, the title bar, the tile shape, the
// touch-sound switch and the About box.
#include "mainwidget.h"

#include "aboutpicture.h"
#include "appdirectory.h"
#include "builddate.h"
#include "buildinfo.h"
#include "messagebox.h"
#include "qpopupmenu.h"
#include "regularfile.h"
#include "titlelabel.h"
#include "utilcst.h"
#include "widget.h"
#include "zapplication.h"
#include "zmessagebox.h"
#include "zpushbutton.h"

#include <QFile>
#include <QLabel>
#include <QStringDecoder>

namespace {

// Stored as UTF-8: the credit line holds a non-ASCII sign.
const char aboutText[] = "<h3>About Morvane</h3>"
                         "<br>"
                         "<font size=\"2\">"
                         "A sliding-tile puzzle made especially for the Motorola EZX platform."
                         "<br><br>"
                         "Version: 1.0, %1"
                         "<br>"
                         "\xc2\xa9 The Morvane developers"
                         "<br>"
                         "<u>%2</u>"
                         "</font>";

// The About box's icon place, as the picture's name says.
const QSize aboutIconSize(50, 50);

// The largest About picture file that is read: many times what a picture
// for a 50 x 50 place takes, and little enough to read at once, whatever
// the file beyond it holds.
const qint64 aboutPictureMaxBytes = 4 << 20;

} // namespace

MainWidget::MainWidget()
    : ZMainWidget(false, nullptr, nullptr, Qt::WindowFlags())
    , titleLabel(nullptr)
    , boardView(nullptr)
    , mainMenu(nullptr)
    , tilesMenu(nullptr)
    , touchSounds(true)
{
    titleLabel = new TitleLabel(this);
    setTitleBarWidget(titleLabel);
    titleLabel->setText(" Morvane | Score: 0 ");

    boardView = new Widget(this);
    connect(boardView, &Widget::scoreChanged, this, &MainWidget::setTitleScore);
    setContentWidget(boardView);

    auto* cst = new UTIL_CST(this, "Reset", "CST_Menu", "CST_Exit");
    setCSTWidget(cst);
    connect(cst->getMidBtn(), &QPushButton::clicked, boardView, &Widget::reset);
    connect(cst->getRightBtn(), &QPushButton::clicked, qApp, &QCoreApplication::quit);

    mainMenu = new QPopupMenu(this);
    mainMenu->insertItem("Take Screenshot", boardView, SLOT(screenShotTimer()), 0, ScreenshotItem);
    mainMenu->insertSeparator();
    mainMenu->insertItem("Save Game", boardView, SLOT(save()), 0, SaveItem);
    mainMenu->insertItem("Load Game", boardView, SLOT(load()), 0, LoadItem);
    mainMenu->insertItem("Reset Game", boardView, SLOT(reset()), 0, ResetItem);
    mainMenu->insertSeparator();
    mainMenu->insertItem("Touch Sounds", this, SLOT(soundOnOff()), 0, TouchSoundsItem);
    mainMenu->setItemChecked(TouchSoundsItem, true);

    tilesMenu = new QPopupMenu(this);
    tilesMenu->insertItem("Rounded", this, SLOT(roundedOn()), 0, RoundedItem);
    tilesMenu->insertItem("Rectangle", this, SLOT(roundedOff()), 0, RectangleItem);
    tilesMenu->setItemChecked(RoundedItem, true);

    mainMenu->insertItem("Tiles", tilesMenu, TilesItem);
    mainMenu->insertSeparator();
    mainMenu->insertItem("About...", this, SLOT(about()), 0, AboutItem);
    mainMenu->insertItem("Exit", qApp, SLOT(quit()), 0, ExitItem);

    cst->getLeftBtn()->setPopup(mainMenu);
}

MainWidget::~MainWidget() = default;

void MainWidget::setTitleScore(int score)
{
    titleLabel->setTitle(QString(" Morvane | Score: %1 ").arg(score));
}

void MainWidget::roundedOn()
{
    boardView->rounded = true;
    boardView->update();
    tilesMenu->setItemChecked(RoundedItem, true);
    tilesMenu->setItemChecked(RectangleItem, false);
}

void MainWidget::roundedOff()
{
    boardView->rounded = false;
    boardView->update();
    tilesMenu->setItemChecked(RoundedItem, false);
    tilesMenu->setItemChecked(RectangleItem, true);
}

void MainWidget::soundOnOff()
{
    touchSounds = !touchSounds;
    mainMenu->setItemChecked(TouchSoundsItem, touchSounds);
    if (auto* app = qobject_cast<ZApplication*>(qApp))
        app->enableTouchSound(touchSounds);
}

void MainWidget::about()
{
    QByteArray picture;
    reportOutcome(
        this, QStringLiteral("Close"),
        [&picture] {
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = QString(utf8(aboutText))
                                     .arg(QStringLiteral(MORVANE_BUILD_DATE),
                                         QString::fromUtf8(MORVANE_HOMEPAGE).toHtmlEscaped());

            // The picture is read only from a regular file (a FIFO under the
            // name would hang the program). A file too large to be a picture
            // for the icon's place is not read at all; one that is no
            // picture, or not one that decodes in time, and anything else
            // under the name, means the system icon, which the box shows
            // until the picture comes (aboutpicture.h).
            const QString iconPath = QString("%1/ezx_dia_50x50.png").arg(appDirectory());
            if (!QFile::exists(iconPath)
                || !readRegularFile(iconPath, aboutPictureMaxBytes + 1, &picture)
                || picture.size() > aboutPictureMaxBytes)
                picture.clear();
            return Outcome { text, resourceIcon("Dialog_Exclamatory_Mark") };
        },
        [&picture](ZMessageBox* box) {
            if (picture.isEmpty())
                return;
            // Scaled down, keeping its shape, to the icon's 50 x 50 place: a
            // larger one would hide the text or push the box off the screen.
            auto* decoder = new AboutPicture(picture, aboutIconSize, box);
            connect(decoder, &AboutPicture::decoded, box,
                [box](const QImage& image) { box->setIconPixmap(QPixmap::fromImage(image)); });
        });
}
