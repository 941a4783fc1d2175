#include "engine/pipeline/jobs/CompleteFile.h"

#include <QFile>

#include <optional>

namespace kinoloom {

namespace {

struct VariableInteger
{
    quint64 value = 0;
    int length = 0;
    bool unknown = false; // all value bits set: "size not known"
};

// An EBML variable-length integer at `offset`: element IDs keep their length marker, sizes drop it.
std::optional<VariableInteger> readVariableInteger(const QByteArray &bytes, qsizetype offset, bool keepMarker)
{
    if (offset >= bytes.size())
        return std::nullopt;
    const auto first = quint8(bytes.at(offset));
    int length = 1;
    quint8 marker = 0x80;
    while (length <= 8 && !(first & marker)) {
        ++length;
        marker >>= 1;
    }
    if (length > 8 || offset + length > bytes.size())
        return std::nullopt;
    VariableInteger result;
    result.length = length;
    const quint8 valueBits = quint8(marker - 1);
    result.value = keepMarker ? first : (first & valueBits);
    result.unknown = (first & valueBits) == valueBits;
    for (int i = 1; i < length; ++i) {
        const auto byte = quint8(bytes.at(offset + i));
        result.value = (result.value << 8) | byte;
        result.unknown = result.unknown && byte == 0xff;
    }
    return result;
}

// Whether the file at `path` holds more than `start` and `end` and begins and ends with them.
bool startsAndEndsWith(const QString &path, const QByteArray &start, const QByteArray &end)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() < start.size() + end.size() || file.read(start.size()) != start)
        return false;
    return file.seek(file.size() - end.size()) && file.read(end.size()) == end;
}

} // namespace

bool completeMatroska(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 fileSize = file.size();
    const QByteArray head = file.read(4096);
    constexpr quint64 ebmlHeader = 0x1A45DFA3;
    constexpr quint64 segment = 0x18538067;

    qsizetype offset = 0;
    bool first = true;
    while (offset < head.size()) {
        const std::optional<VariableInteger> id = readVariableInteger(head, offset, true);
        if (!id)
            return false;
        const std::optional<VariableInteger> size = readVariableInteger(head, offset + id->length, false);
        if (!size || size->unknown)
            return false;
        if (first && id->value != ebmlHeader)
            return false;
        first = false;
        const qint64 dataStart = offset + id->length + size->length;
        if (id->value == segment)
            return size->value <= quint64(fileSize - dataStart);
        if (size->value > quint64(head.size()))
            return false;
        offset = dataStart + qsizetype(size->value);
    }
    return false;
}

bool completeQuickTime(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    qint64 offset = 0;
    bool index = false;
    bool media = false;
    while (offset < size) {
        if (!file.seek(offset))
            return false;
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return false;
        const auto byte = [&header](int n) { return quint64(quint8(header.at(n))); };
        quint64 length = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
        const QByteArray type = header.mid(4, 4);
        if (length == 1) {
            if (header.size() < 16)
                return false;
            length = 0;
            for (int n = 8; n < 16; ++n)
                length = (length << 8) | byte(n);
        }
        // A box of size 0 runs to the end of the file: a muxer that never came back to say how
        // long its media is.
        if (length < 8 || length > quint64(size - offset))
            return false;
        index = index || type == "moov";
        media = media || type == "mdat";
        offset += qint64(length);
    }
    return index && media;
}

bool completePng(const QString &path)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return startsAndEndsWith(path, signature, end);
}

bool completeJpeg(const QString &path)
{
    static const QByteArray start("\xff\xd8\xff", 3);
    static const QByteArray end("\xff\xd9", 2);
    return startsAndEndsWith(path, start, end);
}

} // namespace kinoloom
