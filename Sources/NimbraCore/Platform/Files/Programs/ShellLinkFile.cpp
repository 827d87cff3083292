#include "NimbraCore/Platform/Files/Programs/ShellLinkFile.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr qint64 largestShellLink = 1024 * 1024;
constexpr std::uint32_t shellLinkHeaderSize = 0x4c;
constexpr unsigned char shellLinkClass[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// The link flags that tell which parts follow the header, in the order they follow it.
enum LinkFlag : std::uint32_t {
    hasTargetItemList = 0x1,
    hasLinkInformation = 0x2,
    hasName = 0x4,
    hasRelativePath = 0x8,
    hasWorkingFolder = 0x10,
    hasArguments = 0x20,
    hasIconLocation = 0x40,
    isUnicode = 0x80,
    ignoresLinkInformation = 0x100,
};
constexpr std::uint32_t hasVolumeAndLocalBasePath = 0x1; // of the link information's own flags
constexpr std::uint32_t linkInformationWithUnicode = 0x24; // the header size that adds Unicode offsets

// Little-endian reads that fail rather than run past the end.
class LinkBytes {
public:
    explicit LinkBytes(const QByteArray& bytes) : bytes_(bytes) {}

    [[nodiscard]] bool has(qsizetype at, qsizetype count) const
    {
        return at >= 0 && count >= 0 && at <= bytes_.size() && count <= bytes_.size() - at;
    }
    [[nodiscard]] std::optional<std::uint32_t> number(qsizetype at, int width) const
    {
        if (!has(at, width))
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes_.at(at + i));
        return value;
    }
    // A string ended by a NUL, in the code page (one byte a character) or UTF-16.
    [[nodiscard]] std::optional<QString> terminated(qsizetype at, bool wide) const
    {
        const int width = wide ? 2 : 1;
        for (qsizetype end = at; has(end, width); end += width) {
            if (*number(end, width) == 0)
                return text(at, (end - at) / width, wide);
        }
        return std::nullopt;
    }
    [[nodiscard]] QString text(qsizetype at, qsizetype characters, bool wide) const
    {
        if (!wide)
            return QString::fromLatin1(bytes_.constData() + at, characters);
        QString decoded(characters, Qt::Uninitialized);
        for (qsizetype i = 0; i < characters; ++i)
            decoded[i] = QChar(char16_t(*number(at + 2 * i, 2)));
        return decoded;
    }

private:
    const QByteArray& bytes_;
};

// The target path the link information makes of its local base path and common path suffix,
// Unicode ones where it has them; empty for a target on a network share. `at` is where it starts.
std::optional<QString> linkInformationTarget(const LinkBytes& bytes, qsizetype at)
{
    const auto headerSize = bytes.number(at + 4, 4);
    const auto flags = bytes.number(at + 8, 4);
    const auto localBase = bytes.number(at + 16, 4);
    const auto suffix = bytes.number(at + 24, 4);
    if (!headerSize || !flags || !localBase || !suffix)
        return std::nullopt;
    if ((*flags & hasVolumeAndLocalBasePath) == 0)
        return QString();
    const bool wide = *headerSize >= linkInformationWithUnicode;
    const auto wideBase = wide ? bytes.number(at + 28, 4) : std::nullopt;
    const auto wideSuffix = wide ? bytes.number(at + 32, 4) : std::nullopt;
    const bool useWide = wideBase && wideSuffix && *wideBase != 0;
    const std::uint32_t suffixAt = useWide ? *wideSuffix : *suffix;
    const auto base = bytes.terminated(at + (useWide ? *wideBase : *localBase), useWide);
    const auto rest = suffixAt == 0 ? std::optional(QString()) : bytes.terminated(at + suffixAt, useWide);
    if (!base || !rest)
        return std::nullopt;
    return *base + *rest;
}

} // namespace

std::optional<ShellLinkFile::Link> ShellLinkFile::parse(const QByteArray& data)
{
    const LinkBytes bytes(data);
    const auto headerSize = bytes.number(0, 4);
    const auto flags = bytes.number(20, 4);
    if (headerSize != shellLinkHeaderSize || !flags || !bytes.has(4, 16)
        || std::memcmp(data.constData() + 4, shellLinkClass, sizeof shellLinkClass) != 0)
        return std::nullopt;
    qsizetype at = shellLinkHeaderSize;
    if (*flags & hasTargetItemList) {
        const auto size = bytes.number(at, 2);
        if (!size)
            return std::nullopt;
        at += 2 + *size;
    }
    Link link;
    if (*flags & hasLinkInformation) {
        const auto size = bytes.number(at, 4);
        const auto target = linkInformationTarget(bytes, at);
        if (!size || !target || !bytes.has(at, *size))
            return std::nullopt;
        if ((*flags & ignoresLinkInformation) == 0)
            link.target = *target;
        at += *size;
    }
    const bool wide = *flags & isUnicode;
    for (const std::uint32_t part : {hasName, hasRelativePath, hasWorkingFolder, hasArguments, hasIconLocation}) {
        if ((*flags & part) == 0)
            continue;
        const auto characters = bytes.number(at, 2);
        const qsizetype length = characters ? qsizetype(*characters) * (wide ? 2 : 1) : -1;
        if (!characters || !bytes.has(at + 2, length))
            return std::nullopt;
        // Wine counts the NUL that ends a string, which the format leaves out: it ends it here too.
        QString value = bytes.text(at + 2, *characters, wide);
        if (const qsizetype end = value.indexOf(QChar(u'\0')); end >= 0)
            value.truncate(end);
        at += 2 + length;
        if (part == hasRelativePath)
            link.relativePath = value;
        else if (part == hasWorkingFolder)
            link.workingFolder = value;
        else if (part == hasArguments)
            link.arguments = value;
    }
    return link;
}

std::optional<ShellLinkFile::Link> ShellLinkFile::read(const FileURL& file)
{
    const auto bytes = BoundedFileReader::read(file, largestShellLink, nullptr, RegularFile::Links::followed);
    return bytes ? parse(*bytes) : std::nullopt;
}
