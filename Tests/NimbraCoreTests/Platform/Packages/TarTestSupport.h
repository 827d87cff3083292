#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstring>

// Tar streams written byte by byte, for the readers of package archives.
namespace TarTestSupport {

// One 512-byte header: name, size in octal, type; magic "ustar\0" "00" with the prefix when one is
// given, GNU's "ustar  " otherwise; its checksum made right unless told otherwise.
inline QByteArray tarHeader(const QByteArray& name, qint64 size, char type, const QByteArray& prefix = {}, bool validSum = true)
{
    QByteArray header(512, '\0');
    std::memcpy(header.data(), name.constData(), size_t(std::min<qsizetype>(name.size(), 100)));
    std::memcpy(header.data() + 100, "0000644", 7);
    const QByteArray octal = QByteArray::number(size, 8).rightJustified(11, '0');
    std::memcpy(header.data() + 124, octal.constData(), 11);
    header[156] = type;
    if (prefix.isEmpty()) {
        std::memcpy(header.data() + 257, "ustar  ", 8);
    } else {
        std::memcpy(header.data() + 257, "ustar\0" "00", 8);
        std::memcpy(header.data() + 345, prefix.constData(), size_t(prefix.size()));
    }
    std::memset(header.data() + 148, ' ', 8);
    int sum = 0;
    for (const char c : header)
        sum += static_cast<unsigned char>(c);
    const QByteArray checksum = QByteArray::number(validSum ? sum : sum + 1, 8).rightJustified(6, '0');
    std::memcpy(header.data() + 148, checksum.constData(), 6);
    header[154] = '\0';
    return header;
}

// A header and its contents padded to the next block.
inline QByteArray tarEntry(const QByteArray& name, const QByteArray& contents, char type = '0', const QByteArray& prefix = {})
{
    QByteArray entry = tarHeader(name, contents.size(), type, prefix) + contents;
    entry.append(QByteArray((512 - contents.size() % 512) % 512, '\0'));
    return entry;
}

inline QByteArray paxRecord(const QByteArray& key, const QByteArray& value)
{
    const QByteArray body = " " + key + "=" + value + "\n";
    qsizetype length = body.size() + 1;
    while (QByteArray::number(length).size() + body.size() != length)
        ++length;
    return QByteArray::number(length) + body;
}

inline const QByteArray endMarker(1024, '\0');

} // namespace TarTestSupport
