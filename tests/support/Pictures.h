#pragma once

// Picture files as cameras and editors save them. Header only: it needs Qt's image classes,
// which the test-support library does not link (the services do).

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>

#include <algorithm>

namespace kinoloom::test {

// A `width` × `height` picture saved as `format` ("JPG" or "PNG"): gradients with fine detail
// across them, as a frame of film has, so that its coded data is of a real picture's size.
inline QByteArray savedPicture(const char *format, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / std::max(width, 1), (y * 255) / std::max(height, 1), (x ^ y) & 0xff));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A JPEG whose headers are whole but whose coded picture was garbled, as by a failing card or a
// copy that went wrong: it starts as a JPEG does and says its size, yet does not decode.
inline QByteArray garbledJPEG(int width, int height)
{
    QByteArray bytes = savedPicture("JPG", width, height);
    // Past the start of scan, where the coded picture begins.
    const qsizetype scan = bytes.indexOf(QByteArray("\xFF\xDA", 2));
    QRandomGenerator noise(77);
    for (qsizetype i = scan + 16; i < bytes.size() - 2; ++i)
        bytes[i] = static_cast<char>(noise.bounded(256));
    return bytes;
}

} // namespace kinoloom::test
