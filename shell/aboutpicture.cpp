// SPDX-License-Identifier: MIT
// The About box's picture (see aboutpicture.h).
#include "aboutpicture.h"

#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QImageReader>
#include <QMetaObject>

#include <atomic>
#include <cstring>

#include <pthread.h>

// What the decoder's thread and the box share: the bytes, the limit, the
// word to stop, and the picture. The thread writes the picture before it
// says it is done, and the box reads it only once it has.
struct AboutPictureDecode
{
    QByteArray bytes;
    QSize place;
    QDeadlineTimer deadline;
    std::atomic<bool> stop { false };
    // A read was refused: whatever the decoder made of the bytes it had is
    // cut off.
    std::atomic<bool> cutOff { false };
    QImage picture;
};

namespace {

// The bytes handed to Qt's JPEG decoder at each read: a few scans of a
// picture such as the one in aboutpicture.h, so that it goes on for no more
// than that once the reads end. It takes what a read gives; Qt's other
// decoders ask for as many bytes as they need and count on getting them all.
const qint64 jpegBytesPerRead = 256;

// The formats that Qt decodes itself, all of them reading as they decode.
const QByteArrayList formatsThatStop { "bmp", "cur", "gif", "ico", "jpeg", "jpg", "pbm", "pgm",
    "png", "ppm", "xbm", "xpm" };

// The file's bytes as the decoder reads them: a few at a time, and none once
// the time is up or the decode is stopped.
class MeteredBytes : public QIODevice
{
public:
    explicit MeteredBytes(AboutPictureDecode* decode)
        : decode(decode)
        , bytesPerRead(decode->bytes.size())
    {
    }
    qint64 size() const override { return decode->bytes.size(); }
    void setBytesPerRead(qint64 bytes) { bytesPerRead = bytes; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (decode->stop || decode->deadline.hasExpired()) {
            decode->cutOff = true;
            return -1;
        }
        const qint64 n = qMin(qMin(maxSize, bytesPerRead), size() - pos());
        if (n > 0)
            std::memcpy(data, decode->bytes.constData() + pos(), size_t(n));
        return qMax(n, qint64(0));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    AboutPictureDecode* decode;
    qint64 bytesPerRead;
};

// On the decoder's thread.
void decodePicture(AboutPictureDecode* decode)
{
    MeteredBytes device(decode);
    // Each read reaches readData, as with a QBuffer: no buffer of the
    // device's own holds bytes back from the limit.
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QImageReader reader(&device);
    const QByteArray format = reader.format();
    if (!formatsThatStop.contains(format))
        return;
    if (format == "jpeg")
        device.setBytesPerRead(jpegBytesPerRead);
    QImage picture;
    if (!reader.read(&picture) || decode->cutOff)
        return;
    if (picture.width() > decode->place.width() || picture.height() > decode->place.height())
        picture = picture.scaled(decode->place, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    decode->picture = picture;
}

} // namespace

AboutPicture::AboutPicture(const QByteArray& bytes, const QSize& place, QObject* parent)
    : QObject(parent)
    , decode(std::make_unique<AboutPictureDecode>())
    , done(false)
{
    decode->bytes = bytes;
    decode->place = place;
    decode->deadline = QDeadlineTimer(timeLimitMs);
    // The thread is joined, not left to end on its own, so that none is
    // still winding down when the program exits. It tells this object, on
    // its own thread, that it is done; this object outlives it.
    worker = std::thread([this, decode = decode.get()] {
        // Its name where the system lists the program's threads.
        pthread_setname_np(pthread_self(), "About picture");
        decodePicture(decode);
        QMetaObject::invokeMethod(this, &AboutPicture::finish, Qt::QueuedConnection);
    });
}

AboutPicture::~AboutPicture()
{
    decode->stop = true;
    worker.join();
}

void AboutPicture::finish()
{
    done = true;
    if (!decode->picture.isNull() && !decode->cutOff)
        emit decoded(decode->picture);
}
