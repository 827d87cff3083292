#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

// Byte amounts as every overview screen writes them: the program's shared file-style format
// (byteText in NimbraCore/Models/ByteCountFormatter.h), in the system's locale.
class FileByteCount {
public:
    [[nodiscard]] static QString format(std::int64_t bytes, const QLocale& locale = QLocale());
};
