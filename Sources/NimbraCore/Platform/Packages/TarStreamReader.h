#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

// Picks a few chosen regular files out of a tar stream that arrives in pieces of any size, keeping
// nothing else in memory: POSIX ustar names with their prefix, GNU long names and pax path
// records are understood; paths are compared without a leading "./" or "/". Reading ends at the
// archive's end marker, once every chosen file was read, or at a header that is not one (its
// checksum does not add up), which marks the stream damaged. Links are no files: a chosen path
// that the archive holds as a link is not read. One stream per reader; not shared between threads.
class TarStreamReader {
public:
    // wanted: the paths to keep ("usr/share/applications/x.desktop"); a file larger than
    // maxFileBytes is passed over.
    TarStreamReader(QSet<QString> wanted, std::int64_t maxFileBytes);

    // Takes the next piece of the stream; false once it needs no more.
    bool feed(QByteArrayView bytes);

    // The chosen files read so far, by path.
    [[nodiscard]] const QHash<QString, QByteArray>& files() const { return files_; }
    // Every chosen file was read, or the end marker came.
    [[nodiscard]] bool isFinished() const { return state_ == State::finished; }
    [[nodiscard]] bool isDamaged() const { return state_ == State::damaged; }

    // A path as the archive may write it ("./usr/x", "/usr/x"), as the chosen paths are written ("usr/x").
    [[nodiscard]] static QString normalizedPath(const QByteArray& raw);
    // The value of a header's size field: octal digits, or base-256 when its first byte has the
    // high bit set; none when it is neither or exceeds what a stream can hold.
    [[nodiscard]] static std::optional<std::int64_t> fieldSize(QByteArrayView field);
    // The "path" record of a pax extended header's text; empty when it has none.
    [[nodiscard]] static QByteArray paxPath(const QByteArray& records);

private:
    enum class State { header, body, padding, finished, damaged };
    enum class BodyUse { skip, keep, longName, pax };

    void readHeader();
    void beginBody(std::int64_t size, BodyUse use);
    void endBody();
    void consumeBody(QByteArrayView& bytes);

    QSet<QString> wanted_;
    std::int64_t maxFileBytes_;
    QHash<QString, QByteArray> files_;
    State state_ = State::header;
    QByteArray header_;       // the part of the next 512-byte header that has arrived
    BodyUse use_ = BodyUse::skip;
    std::int64_t remaining_ = 0; // of the current body
    std::int64_t padding_ = 0;   // after it, up to the next 512-byte boundary
    QString bodyPath_;           // the path of the kept file
    QByteArray body_;            // the kept file, long name or pax records so far
    QByteArray nextName_;        // a long name or pax path for the next header
};
