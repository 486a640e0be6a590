// SPDX-License-Identifier: MIT
// A picture that takes a decoder long to read however few bytes it has: a
// grey progressive JPEG, written byte by byte, whose last scan comes again
// and again. Each scan makes the decoder go over every 8 x 8 block of the
// picture, though a repeated one changes nothing; a scan of a picture of one
// grey takes some twenty bytes, whatever its size.
#ifndef MORVANE_TESTS_SUPPORT_SLOWPICTURE_H
#define MORVANE_TESTS_SUPPORT_SLOWPICTURE_H

#include <QByteArray>

namespace testing {

// The picture, width x height pixels of mid-grey (width and height at most
// 65535), with its one AC scan repeated that many times more; with no
// repeat it is an ordinary progressive JPEG, which loads at once.
QByteArray slowJpeg(int width, int height, int repeats);

} // namespace testing

#endif
