#include "engine/pipeline/jobs/CompleteFile.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <bit>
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

// The unsigned big-endian integer of `length` bytes at `offset`; the caller checks the bounds.
quint64 bigEndian(const QByteArray &bytes, qsizetype offset, int length)
{
    quint64 value = 0;
    for (int n = 0; n < length; ++n)
        value = (value << 8) | quint8(bytes.at(offset + n));
    return value;
}

// One top-level box of a QuickTime file: its type, where it starts and how long it is.
struct FileBox
{
    QByteArray type;
    qint64 offset = 0;
    qint64 length = 0;
};

bool hasBox(const QList<FileBox> &boxes, const char *type)
{
    return std::any_of(boxes.cbegin(), boxes.cend(), [type](const FileBox &box) { return box.type == type; });
}

// The row of boxes that fills the file at `path` to its end, each of the size it declares; nothing
// where one does not fit.
std::optional<QList<FileBox>> quickTimeBoxes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    QList<FileBox> boxes;
    qint64 offset = 0;
    while (offset < size) {
        if (!file.seek(offset))
            return std::nullopt;
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return std::nullopt;
        quint64 length = bigEndian(header, 0, 4);
        if (length == 1) {
            if (header.size() < 16)
                return std::nullopt;
            length = bigEndian(header, 8, 8);
        }
        // A box of size 0 runs to the end of the file: a muxer that never came back to say how
        // long its media is.
        if (length < 8 || length > quint64(size - offset))
            return std::nullopt;
        boxes.append({header.mid(4, 4), offset, qint64(length)});
        offset += qint64(length);
    }
    return boxes;
}

// One box of a QuickTime index held in memory: its type and where its payload lies.
struct Box
{
    QByteArray type;
    qsizetype payload = 0;
    qsizetype end = 0;
};

// The boxes that fill `bytes` from `begin` to `end`; nothing where one does not fit.
std::optional<QList<Box>> boxesIn(const QByteArray &bytes, qsizetype begin, qsizetype end)
{
    QList<Box> boxes;
    qsizetype offset = begin;
    while (offset < end) {
        if (end - offset < 8)
            return std::nullopt;
        quint64 length = bigEndian(bytes, offset, 4);
        qsizetype header = 8;
        if (length == 1) {
            if (end - offset < 16)
                return std::nullopt;
            length = bigEndian(bytes, offset + 8, 8);
            header = 16;
        } else if (length == 0) {
            length = quint64(end - offset);
        }
        if (length < quint64(header) || length > quint64(end - offset))
            return std::nullopt;
        boxes.append({bytes.mid(offset + 4, 4), offset + header, offset + qsizetype(length)});
        offset += qsizetype(length);
    }
    return boxes;
}

QList<Box> boxesOfType(const QByteArray &bytes, const Box &parent, const char *type)
{
    QList<Box> found;
    for (const Box &box : boxesIn(bytes, parent.payload, parent.end).value_or(QList<Box>()))
        if (box.type == type)
            found.append(box);
    return found;
}

// An index larger than this is not read here: a film's is a few megabytes an hour.
constexpr qint64 largestIndex = 64 * 1024 * 1024;

// The movie header's length (in its own time scale) is above zero, and a track's media is video.
MovieIndex readQuickTimeIndex(const QString &path)
{
    const std::optional<QList<FileBox>> boxes = quickTimeBoxes(path);
    if (!boxes) {
        // A file that starts as QuickTime does but is not whole was cut short.
        QFile file(path);
        const bool quickTime = file.open(QIODevice::ReadOnly) && file.read(8).mid(4) == "ftyp";
        return quickTime ? MovieIndex::withoutPicture : MovieIndex::unread;
    }
    if (!hasBox(*boxes, "mdat"))
        return MovieIndex::unread;
    const auto moov = std::find_if(boxes->cbegin(), boxes->cend(),
                                   [](const FileBox &box) { return box.type == "moov"; });
    if (moov == boxes->cend() || moov->length > largestIndex)
        return MovieIndex::unread;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(moov->offset))
        return MovieIndex::unread;
    const QByteArray bytes = file.read(moov->length);
    if (bytes.size() != moov->length)
        return MovieIndex::unread;
    const Box index{"moov", bigEndian(bytes, 0, 4) == 1 ? 16 : 8, bytes.size()};

    bool length = false;
    for (const Box &header : boxesOfType(bytes, index, "mvhd")) {
        const qsizetype p = header.payload;
        const bool wide = p < header.end && quint8(bytes.at(p)) == 1;
        if (p + (wide ? 32 : 20) > header.end)
            continue;
        const quint64 timeScale = bigEndian(bytes, p + (wide ? 20 : 12), 4);
        const quint64 duration = bigEndian(bytes, p + (wide ? 24 : 16), wide ? 8 : 4);
        // All ones: a length not known, which ffprobe works out from the tracks.
        const quint64 unknown = wide ? ~quint64(0) : quint64(0xffffffff);
        length = length || (timeScale > 0 && duration > 0 && duration != unknown);
    }
    bool picture = false;
    int handlers = 0;
    const QList<Box> tracks = boxesOfType(bytes, index, "trak");
    for (const Box &track : tracks) {
        for (const Box &media : boxesOfType(bytes, track, "mdia")) {
            for (const Box &handler : boxesOfType(bytes, media, "hdlr")) {
                if (handler.payload + 12 > handler.end)
                    continue;
                ++handlers;
                picture = picture || bytes.mid(handler.payload + 8, 4) == "vide";
            }
        }
    }
    if (length && picture)
        return MovieIndex::withPicture;
    // Every track's kind is known and none is video: sound only.
    return !picture && handlers > 0 && handlers == tracks.size() ? MovieIndex::withoutPicture : MovieIndex::unread;
}

// One element of a Matroska file held in memory: its ID and where its data lies.
struct Element
{
    quint64 id = 0;
    qsizetype data = 0;
    qsizetype end = 0;
};

// The elements that fill `bytes` from `begin` to `end`; nothing where one does not fit.
std::optional<QList<Element>> elementsIn(const QByteArray &bytes, qsizetype begin, qsizetype end)
{
    QList<Element> elements;
    qsizetype offset = begin;
    while (offset < end) {
        const std::optional<VariableInteger> id = readVariableInteger(bytes, offset, true);
        if (!id)
            return std::nullopt;
        const std::optional<VariableInteger> size = readVariableInteger(bytes, offset + id->length, false);
        if (!size || size->unknown)
            return std::nullopt;
        const qsizetype data = offset + id->length + size->length;
        if (size->value > quint64(end - data))
            return std::nullopt;
        elements.append({id->value, data, data + qsizetype(size->value)});
        offset = data + qsizetype(size->value);
    }
    return elements;
}

QList<Element> elementsOfID(const QByteArray &bytes, qsizetype begin, qsizetype end, quint64 id)
{
    QList<Element> found;
    for (const Element &element : elementsIn(bytes, begin, end).value_or(QList<Element>()))
        if (element.id == id)
            found.append(element);
    return found;
}

// The segment information's Duration is above zero, and a track entry's type is video (1). FFmpeg
// writes both ahead of the first cluster.
MovieIndex readMatroskaIndex(const QString &path)
{
    constexpr quint64 ebmlHeader = 0x1A45DFA3;
    constexpr quint64 segment = 0x18538067;
    constexpr quint64 info = 0x1549A966;
    constexpr quint64 tracks = 0x1654AE6B;
    constexpr quint64 cluster = 0x1F43B675;
    constexpr quint64 duration = 0x4489;
    constexpr quint64 trackEntry = 0xAE;
    constexpr quint64 trackType = 0x83;
    constexpr int headerBytes = 12; // the longest ID (4 bytes) and size (8 bytes)

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return MovieIndex::unread;
    const qint64 fileSize = file.size();
    // The element whose header starts at `offset`, read from the file.
    const auto elementAt = [&file, fileSize](qint64 offset) -> std::optional<Element> {
        if (!file.seek(offset))
            return std::nullopt;
        const QByteArray header = file.read(headerBytes);
        const std::optional<VariableInteger> id = readVariableInteger(header, 0, true);
        const std::optional<VariableInteger> size = id ? readVariableInteger(header, id->length, false) : std::nullopt;
        if (!size || size->unknown)
            return std::nullopt;
        const qint64 data = offset + id->length + size->length;
        if (size->value > quint64(fileSize - data))
            return std::nullopt;
        return Element{id->value, qsizetype(data), qsizetype(data + qint64(size->value))};
    };
    const std::optional<Element> head = elementAt(0);
    if (!head || head->id != ebmlHeader)
        return MovieIndex::unread;
    // The segment declares its size once FFmpeg has finished the file: one that does not hold all
    // of it was cut short. A size left unknown, as by a writer that could not seek back, is not.
    if (!file.seek(head->end))
        return MovieIndex::unread;
    const QByteArray segmentHeader = file.read(headerBytes);
    const std::optional<VariableInteger> segmentID = readVariableInteger(segmentHeader, 0, true);
    const std::optional<VariableInteger> segmentSize = segmentID
        ? readVariableInteger(segmentHeader, segmentID->length, false)
        : std::nullopt;
    if (!segmentSize || segmentID->value != segment || segmentSize->unknown)
        return MovieIndex::unread;
    const std::optional<Element> body = elementAt(head->end);
    if (!body)
        return MovieIndex::withoutPicture;

    bool length = false;
    bool picture = false;
    bool tracksRead = false;
    for (qint64 offset = body->data; offset < body->end && !(length && picture);) {
        const std::optional<Element> element = elementAt(offset);
        if (!element || element->id == cluster)
            break;
        offset = element->end;
        if ((element->id != info && element->id != tracks) || element->end - element->data > largestIndex)
            continue;
        if (!file.seek(element->data))
            break;
        const QByteArray bytes = file.read(element->end - element->data);
        if (bytes.size() != element->end - element->data)
            break;
        if (element->id == info) {
            for (const Element &value : elementsOfID(bytes, 0, bytes.size(), duration)) {
                const qsizetype width = value.end - value.data;
                if (width == 4) {
                    const quint32 bits = quint32(bigEndian(bytes, value.data, 4));
                    length = length || std::bit_cast<float>(bits) > 0;
                } else if (width == 8) {
                    length = length || std::bit_cast<double>(bigEndian(bytes, value.data, 8)) > 0;
                }
            }
            continue;
        }
        tracksRead = true;
        for (const Element &entry : elementsOfID(bytes, 0, bytes.size(), trackEntry)) {
            for (const Element &type : elementsOfID(bytes, entry.data, entry.end, trackType))
                picture = picture
                    || (type.end - type.data >= 1 && type.end - type.data <= 8
                        && bigEndian(bytes, type.data, int(type.end - type.data)) == 1);
        }
    }
    if (length && picture)
        return MovieIndex::withPicture;
    return tracksRead && !picture ? MovieIndex::withoutPicture : MovieIndex::unread;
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
    const std::optional<QList<FileBox>> boxes = quickTimeBoxes(path);
    return boxes && hasBox(*boxes, "moov") && hasBox(*boxes, "mdat");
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

MovieIndex readMovieIndex(const QString &path)
{
    const MovieIndex matroska = readMatroskaIndex(path);
    return matroska != MovieIndex::unread ? matroska : readQuickTimeIndex(path);
}

} // namespace kinoloom
