#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A small Windows shortcut (a Shell Link file), laid out as the format describes it and as Wine
// writes one: the 76-byte header, an item list of filler, the link information with the target's
// local base path (in the code page, and with `unicodeInformation` in UTF-16 as well), then the
// relative path, working folder and arguments as counted UTF-16 strings, each counting the NUL that
// ends it as Wine's do.
struct ShellLinkSample {
    QString target{}; // empty: no link information
    QString relativePath{};
    QString workingFolder{};
    QString arguments{};
    bool unicodeInformation = false;
    bool ignoresInformation = false; // the flag that tells a reader to pass the link information over

    [[nodiscard]] QByteArray bytes() const
    {
        std::uint32_t flags = 0x1 | 0x80; // an item list; Unicode strings
        flags |= target.isEmpty() ? 0 : 0x2;
        flags |= relativePath.isEmpty() ? 0 : 0x8;
        flags |= workingFolder.isEmpty() ? 0 : 0x10;
        flags |= arguments.isEmpty() ? 0 : 0x20;
        flags |= ignoresInformation ? 0x100 : 0;
        QByteArray out;
        put(out, 0x4c, 4);
        out.append("\x01\x14\x02\x00\x00\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00\x46", 16);
        put(out, flags, 4);
        out.append(QByteArray(76 - out.size(), '\0'));
        put(out, 6, 2);
        out.append("\x04\x00\x1f\x00\x00\x00", 6); // items nobody reads here
        if (!target.isEmpty())
            out.append(information());
        for (const QString* text : {&relativePath, &workingFolder, &arguments}) {
            if (text->isEmpty())
                continue;
            put(out, std::uint32_t(text->size() + 1), 2);
            out.append(utf16(*text));
        }
        put(out, 0, 4); // no extra data
        return out;
    }

private:
    static void put(QByteArray& out, std::uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            out.append(char((value >> (8 * i)) & 0xff));
    }
    static QByteArray utf16(const QString& text)
    {
        QByteArray out;
        for (const QChar c : text)
            put(out, c.unicode(), 2);
        put(out, 0, 2);
        return out;
    }
    // The link information: its header, a volume of filler, the local base path, an empty common
    // path suffix, and the same two in UTF-16 when asked.
    QByteArray information() const
    {
        const std::uint32_t headerSize = unicodeInformation ? 0x24 : 0x1c;
        const QByteArray volume("\x10\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00", 16);
        const QByteArray base = target.toLatin1() + '\0';
        const std::uint32_t volumeAt = headerSize;
        const std::uint32_t baseAt = volumeAt + std::uint32_t(volume.size());
        const std::uint32_t suffixAt = baseAt + std::uint32_t(base.size());
        const std::uint32_t wideBaseAt = suffixAt + 1;
        const QByteArray wideBase = utf16(target);
        const std::uint32_t wideSuffixAt = wideBaseAt + std::uint32_t(wideBase.size());
        QByteArray body;
        put(body, headerSize, 4);
        put(body, 0x1, 4); // a volume and a local base path
        put(body, volumeAt, 4);
        put(body, baseAt, 4);
        put(body, 0, 4);
        put(body, suffixAt, 4);
        if (unicodeInformation) {
            put(body, wideBaseAt, 4);
            put(body, wideSuffixAt, 4);
        }
        body.append(volume).append(base).append('\0');
        if (unicodeInformation)
            body.append(wideBase).append(utf16(QString()));
        QByteArray out;
        put(out, std::uint32_t(body.size() + 4), 4);
        return out + body;
    }
};
