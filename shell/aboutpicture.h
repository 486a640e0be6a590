// SPDX-License-Identifier: MIT
// The About box's picture, decoded away from the user-interface thread and
// within a time limit.
//
// Some pictures take a decoder minutes however few bytes and pixels they
// have: a progressive JPEG whose scans come again and again makes it go over
// every block of the picture at each one. Decoded where the box is made, such
// a picture would stop the game until the decoder is done. So the box shows
// at once, with the system icon, and a thread of its own decodes the picture;
// if that is done within the limit, the picture takes the icon's place, and
// otherwise it counts as a picture that does not load, as one over the size
// limit does: the icon stays.
//
// The decoder cannot be told to stop, but it reads its bytes as it goes: it
// is given them a little at a time, and none once the limit has passed or
// the box has closed, so that it stops at its next read, having lost no more
// than the work of those few bytes. Only the formats that Qt itself decodes
// are taken, each of which reads as it decodes; a plugin's format that
// renders or decodes everything after its last read could not be stopped.
#ifndef MORVANE_SHELL_ABOUTPICTURE_H
#define MORVANE_SHELL_ABOUTPICTURE_H

#include <QImage>
#include <QObject>
#include <QSize>

#include <memory>
#include <thread>

struct AboutPictureDecode;

class AboutPicture : public QObject
{
    Q_OBJECT

public:
    // How long the decoder may take, from the start.
    static const int timeLimitMs = 3000;

    // Starts decoding the bytes of a picture file, its format found from
    // them; the picture comes scaled down, keeping its shape, to fit place.
    AboutPicture(const QByteArray& bytes, const QSize& place, QObject* parent);
    // Stops the decoder and waits for its last few bytes' work, and for its
    // thread to end.
    ~AboutPicture() override;

    // Whether the decoder is done, with the picture or without it.
    bool finished() const { return done; }

signals:
    // The picture, once it is decoded within the time limit; never when it
    // is not a picture, or not one within the limit.
    void decoded(const QImage& picture);

private:
    void finish();

    std::unique_ptr<AboutPictureDecode> decode;
    std::thread worker;
    bool done;
};

#endif
