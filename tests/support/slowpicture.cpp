// SPDX-License-Identifier: MIT
// The slow picture (see slowpicture.h).
#include "slowpicture.h"

#include <initializer_list>

namespace testing {

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

// The entropy-coded bits of a scan: most significant first, a 0xFF byte
// followed by a stuffed 0x00, the last byte filled up with ones.
class BitWriter
{
public:
    void put(unsigned bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            current = (current << 1) | ((bits >> i) & 1);
            if (++filled == 8)
                flush();
        }
    }
    QByteArray finish()
    {
        while (filled != 0)
            put(1, 1);
        return bytes;
    }

private:
    void flush()
    {
        bytes.append(char(current));
        if (current == 0xFF)
            bytes.append('\0');
        current = 0;
        filled = 0;
    }

    QByteArray bytes;
    unsigned current = 0;
    int filled = 0;
};

void putMarker(QByteArray* out, unsigned char marker, const QByteArray& segment)
{
    out->append(char(0xFF));
    out->append(char(marker));
    const int length = int(segment.size()) + 2;
    out->append(char(length >> 8));
    out->append(char(length & 0xFF));
    out->append(segment);
}

QByteArray bigEndian16(int value)
{
    return bytes({ value >> 8, value & 0xFF });
}

// A scan of the one component over the coefficients first to last, with the
// Huffman table of that kind (DC for the first, AC for the others).
QByteArray scanHeader(int first, int last)
{
    return bytes({ 1, 1, 0, first, last, 0 });
}

} // namespace

QByteArray slowJpeg(int width, int height, int repeats)
{
    const int blocks = ((width + 7) / 8) * ((height + 7) / 8);
    QByteArray out = bytes({ 0xFF, 0xD8 });
    // One quantisation table of ones.
    putMarker(&out, 0xDB, QByteArray(1, 0) + QByteArray(64, 1));
    // Progressive, 8 bits, one component sampled 1 x 1.
    putMarker(&out, 0xC2,
        QByteArray(1, 8) + bigEndian16(height) + bigEndian16(width) + bytes({ 1, 1, 0x11, 0 }));
    // DC: the one difference there is, none (category 0), is the code 0.
    putMarker(&out, 0xC4, bytes({ 0x00, 1 }) + QByteArray(15, 0) + QByteArray(1, 0));
    // AC: the fifteen runs of empty blocks, run k standing for 2^k to
    // 2^(k+1) - 1 blocks and coded as k in four bits.
    QByteArray acTable = bytes({ 0x10, 0, 0, 0, 15 });
    acTable += QByteArray(12, 0);
    for (int k = 0; k < 15; ++k)
        acTable.append(char(k << 4));
    putMarker(&out, 0xC4, acTable);

    BitWriter dc;
    for (int i = 0; i < blocks; ++i)
        dc.put(0, 1);
    putMarker(&out, 0xDA, scanHeader(0, 0));
    out += dc.finish();

    // Every block of the picture empty of AC coefficients, in runs.
    BitWriter ac;
    for (int left = blocks; left > 0;) {
        const int run = qMin(left, (1 << 15) - 1);
        int k = 14;
        while ((1 << k) > run)
            --k;
        ac.put(unsigned(k), 4);
        ac.put(unsigned(run - (1 << k)), k);
        left -= run;
    }
    const QByteArray acScan = ac.finish();
    for (int i = 0; i <= repeats; ++i) {
        putMarker(&out, 0xDA, scanHeader(1, 63));
        out += acScan;
    }
    out += bytes({ 0xFF, 0xD9 });
    return out;
}

} // namespace testing
