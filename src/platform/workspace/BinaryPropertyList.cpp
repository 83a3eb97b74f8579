#include "platform/workspace/BinaryPropertyList.h"

#include <QtEndian>

// The format, as CoreFoundation writes it: "bplist00", the objects, a table of their offsets,
// and a 32-byte trailer (offset size, object reference size, object count, top object, offset
// table's offset). An object starts with a marker byte: its kind in the high four bits, a count
// in the low four, or 0xF and the count as the integer object that follows.

namespace {

constexpr qsizetype trailerSize = 32;

class BinaryPropertyList {
public:
    explicit BinaryPropertyList(const QByteArray &bytes) : bytes_(bytes) {}

    std::optional<QString> topLevelString(QStringView key)
    {
        if (!bytes_.startsWith("bplist00") || bytes_.size() < 8 + trailerSize)
            return std::nullopt;
        const qsizetype trailer = bytes_.size() - trailerSize;
        offsetSize_ = quint8(bytes_[trailer + 6]);
        referenceSize_ = quint8(bytes_[trailer + 7]);
        const auto count = number(trailer + 8, 8);
        const auto top = number(trailer + 16, 8);
        const auto table = number(trailer + 24, 8);
        if (!count || !top || !table || !validSize(offsetSize_) || !validSize(referenceSize_) ||
            *table > quint64(trailer) || *count > (quint64(trailer) - *table) / offsetSize_)
            return std::nullopt;
        objectCount_ = *count;
        table_ = qsizetype(*table);

        const auto dictionary = object(*top);
        if (!dictionary || dictionary->kind != 0xD ||
            dictionary->count > quint64(table_ - dictionary->start) / (2 * referenceSize_))
            return std::nullopt;
        const qsizetype keys = dictionary->start;
        const qsizetype values = keys + qsizetype(dictionary->count) * referenceSize_;
        for (quint64 entry = 0; entry < dictionary->count; ++entry) {
            const auto keyReference =
                number(keys + qsizetype(entry) * referenceSize_, referenceSize_);
            if (keyReference && string(*keyReference) == key) {
                const auto valueReference =
                    number(values + qsizetype(entry) * referenceSize_, referenceSize_);
                return valueReference ? string(*valueReference) : std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    struct Object {
        int kind;
        quint64 count;   // of characters, code units or entries
        qsizetype start; // of what follows the marker and count
    };

    static bool validSize(int size) { return size >= 1 && size <= 8; }

    // The big-endian unsigned integer of `size` bytes at `at`, when it lies within the list.
    std::optional<quint64> number(qsizetype at, int size) const
    {
        if (at < 0 || size < 1 || size > 8 || at > bytes_.size() - size)
            return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | quint8(bytes_[at + i]);
        return value;
    }

    std::optional<Object> object(quint64 reference) const
    {
        if (reference >= objectCount_)
            return std::nullopt;
        const auto offset = number(table_ + qsizetype(reference) * offsetSize_, offsetSize_);
        if (!offset || *offset >= quint64(table_))
            return std::nullopt;
        const auto at = qsizetype(*offset);
        const quint8 marker = quint8(bytes_[at]);
        Object found{marker >> 4, quint64(marker & 0xF), at + 1};
        if (found.count == 0xF) { // the count is the integer object that follows
            const auto size = number(found.start, 1);
            if (!size || *size >> 4 != 0x1 || (*size & 0xF) > 3)
                return std::nullopt;
            const int width = 1 << (*size & 0xF);
            const auto count = number(found.start + 1, width);
            if (!count)
                return std::nullopt;
            found.count = *count;
            found.start += 1 + width;
        }
        if (found.start > table_)
            return std::nullopt;
        return found;
    }

    // The string object `reference` names: ASCII (kind 5) or UTF-16, big-endian (kind 6).
    std::optional<QString> string(quint64 reference) const
    {
        const auto found = object(reference);
        if (!found || (found->kind != 0x5 && found->kind != 0x6))
            return std::nullopt;
        const quint64 unit = found->kind == 0x5 ? 1 : 2;
        if (found->count > quint64(table_ - found->start) / unit)
            return std::nullopt;
        const char *data = bytes_.constData() + found->start;
        const auto length = qsizetype(found->count);
        if (found->kind == 0x5)
            return QString::fromLatin1(data, length);
        QString text(length, Qt::Uninitialized);
        for (qsizetype i = 0; i < length; ++i)
            text[i] = QChar(qFromBigEndian<quint16>(data + 2 * i));
        return text;
    }

    const QByteArray &bytes_;
    // From the trailer.
    int offsetSize_ = 0;
    int referenceSize_ = 0;
    quint64 objectCount_ = 0;
    qsizetype table_ = 0;
};

} // namespace

std::optional<QString> binaryPropertyListString(const QByteArray &bytes, QStringView key)
{
    return BinaryPropertyList(bytes).topLevelString(key);
}
