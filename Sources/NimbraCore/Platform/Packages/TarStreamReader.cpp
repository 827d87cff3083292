/*
 * Picks wanted files out of an uncompressed tar stream that arrives in pieces of any size. Each
 * entry passes through header, body and padding, and all progress lives in the members, so a piece
 * may end anywhere. readHeader decides whether a body is kept, skipped or read as the name of the
 * next entry, and endBody files the result and chooses the next state. Reading stops for good once
 * all wanted files are found, at the end marker, or at a damaged header.
 */
#include "NimbraCore/Platform/Packages/TarStreamReader.h"

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype tarBlock = 512;
// A long name or a pax header longer than this is no name of a file anyone ships.
constexpr std::int64_t tarNameRecordLimit = 64 * 1024;
// Sizes beyond this are no stream's (and would overflow the arithmetic below).
constexpr std::int64_t tarSizeLimit = std::int64_t(1) << 50;

// A field filled to its last byte has no null, and then the whole field is the text.
QByteArray cString(QByteArrayView field)
{
    const qsizetype end = field.indexOf('\0');
    return (end < 0 ? field : field.first(end)).toByteArray();
}

// The header's checksum field against the sum of its bytes, the field itself counted as blanks.
bool checksumHolds(const QByteArray& header)
{
    const QByteArrayView field = QByteArrayView(header).sliced(148, 8);
    std::int64_t recorded = 0;
    bool digits = false;
    // Leading blanks and nulls are skipped, and the first one after a digit ends the number; any
    // other character makes the header invalid.
    for (const char c : field) {
        if (c >= '0' && c <= '7') {
            recorded = recorded * 8 + (c - '0');
            digits = true;
        } else if (c != ' ' && c != '\0') {
            return false;
        } else if (digits) {
            break;
        }
    }
    // Bytes are summed as unsigned, because plain char may be signed and a name with bytes above
    // 127 would then give another sum.
    std::int64_t sum = 0;
    for (qsizetype i = 0; i < tarBlock; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    return digits && sum == recorded;
}

} // namespace

TarStreamReader::TarStreamReader(QSet<QString> wanted, std::int64_t maxFileBytes)
    : wanted_(std::move(wanted)), maxFileBytes_(maxFileBytes)
{
    // With nothing to look for, the first feed already returns false and the caller need not read
    // the stream.
    if (wanted_.isEmpty())
        state_ = State::finished;
}

bool TarStreamReader::feed(QByteArrayView bytes)
{
    // Every turn uses up at least one byte: a full header is emptied at once, and body and padding
    // are entered for feeding only with bytes still due.
    while (!bytes.isEmpty() && (state_ == State::header || state_ == State::body || state_ == State::padding)) {
        if (state_ == State::header) {
            const qsizetype take = std::min(bytes.size(), tarBlock - header_.size());
            header_.append(bytes.first(take));
            bytes = bytes.sliced(take);
            if (header_.size() == tarBlock)
                readHeader();
        } else if (state_ == State::body) {
            consumeBody(bytes);
        } else {
            const qsizetype take = qsizetype(std::min<std::int64_t>(bytes.size(), padding_));
            padding_ -= take;
            bytes = bytes.sliced(take);
            if (padding_ == 0)
                state_ = State::header;
        }
    }
    // True asks for more bytes; false means finished or damaged, and later bytes are ignored.
    return state_ == State::header || state_ == State::body || state_ == State::padding;
}

void TarStreamReader::readHeader()
{
    const QByteArray header = std::exchange(header_, QByteArray());
    // This test must come before the checksum, which a block of nulls fails for want of digits, so
    // that a normal end is not taken for damage.
    if (std::all_of(header.begin(), header.end(), [](char c) { return c == '\0'; })) {
        state_ = State::finished; // the end marker
        return;
    }
    const std::optional<std::int64_t> size = fieldSize(QByteArrayView(header).sliced(124, 12));
    if (!checksumHolds(header) || !size) {
        state_ = State::damaged;
        return;
    }
    const char type = header[156];
    // These entries carry a name for the entry after them. One over the limit is skipped by its
    // size and leaves nextName_ as it was.
    if (type == 'L' || type == 'x') {
        beginBody(*size, *size > tarNameRecordLimit ? BodyUse::skip : (type == 'L' ? BodyUse::longName : BodyUse::pax));
        return;
    }
    // Taking the name out here makes it apply to this entry alone, even when the entry is not
    // wanted.
    QByteArray name = std::exchange(nextName_, QByteArray());
    if (name.isEmpty()) {
        name = cString(QByteArrayView(header).first(100));
        // Only POSIX ustar keeps a prefix there; the older GNU form keeps times in its place.
        if (QByteArrayView(header).sliced(257, 8) == QByteArrayView("ustar\0" "00", 8)) {
            if (const QByteArray prefix = cString(QByteArrayView(header).sliced(345, 155)); !prefix.isEmpty())
                name = prefix + '/' + name;
        }
    }
    const bool regular = type == '0' || type == '\0' || type == '7';
    bodyPath_ = normalizedPath(name);
    // The first kept entry of a path wins over later ones. The size test comes before beginBody
    // reserves memory, so a header cannot make it reserve more than maxFileBytes_ for a file.
    const bool keep = regular && wanted_.contains(bodyPath_) && !files_.contains(bodyPath_) && *size <= maxFileBytes_;
    beginBody(*size, keep ? BodyUse::keep : BodyUse::skip);
}

void TarStreamReader::beginBody(std::int64_t size, BodyUse use)
{
    use_ = use;
    remaining_ = size;
    // Bodies are filled up to whole blocks: 700 bytes leave 188 in the last block and so 324 of
    // padding, while 1024 bytes leave none, which the outer remainder turns from 512 into 0.
    padding_ = (tarBlock - size % tarBlock) % tarBlock;
    body_.clear();
    if (use == BodyUse::keep || use == BodyUse::longName || use == BodyUse::pax)
        body_.reserve(qsizetype(size));
    state_ = State::body;
    // An empty body is closed at once, so that an empty wanted file is stored even if no further
    // bytes arrive.
    if (remaining_ == 0)
        endBody();
}

// Advances the caller's view past what it took, leaving the rest of the piece to the next state.
void TarStreamReader::consumeBody(QByteArrayView& bytes)
{
    const qsizetype take = qsizetype(std::min<std::int64_t>(bytes.size(), remaining_));
    if (use_ != BodyUse::skip)
        body_.append(bytes.first(take));
    remaining_ -= take;
    bytes = bytes.sliced(take);
    if (remaining_ == 0)
        endBody();
}

void TarStreamReader::endBody()
{
    switch (use_) {
    case BodyUse::keep: files_.insert(bodyPath_, std::exchange(body_, QByteArray())); break;
    // The stored name usually ends in a null, which cString drops.
    case BodyUse::longName: nextName_ = cString(body_); break;
    case BodyUse::pax: nextName_ = paxPath(body_); break;
    case BodyUse::skip: break;
    }
    body_.clear();
    state_ = padding_ > 0 ? State::padding : State::header;
    // Only wanted paths are inserted, each once, so equal counts mean that all were found. This
    // overrides the padding state, as the rest no longer matters.
    if (files_.size() == wanted_.size())
        state_ = State::finished;
}

QString TarStreamReader::normalizedPath(const QByteArray& raw)
{
    QByteArrayView path(raw);
    // "./usr/bin/tool" and "/usr/bin/tool" both become "usr/bin/tool", the form the wanted paths
    // must have to match.
    while (path.startsWith("./") || path.startsWith('/'))
        path = path.sliced(path.startsWith('/') ? 1 : 2);
    return QString::fromUtf8(path);
}

std::optional<std::int64_t> TarStreamReader::fieldSize(QByteArrayView field)
{
    std::int64_t value = 0;
    if (!field.isEmpty() && (static_cast<unsigned char>(field.front()) & 0x80)) {
        // Base-256, big-endian, the flag bit left out: GNU's form for sizes octal cannot hold.
        for (qsizetype i = 0; i < field.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(field[i]) & (i == 0 ? 0x7f : 0xff);
            // Tested before the shift, so the value cannot overflow. A negative number, which
            // starts with 0xff, also grows past the limit here and is refused.
            if (value > (tarSizeLimit >> 8))
                return std::nullopt;
            value = (value << 8) | byte;
        }
        return value <= tarSizeLimit ? std::optional(value) : std::nullopt;
    }
    bool digits = false;
    // Octal digits, with blanks or nulls allowed before and after: "00000001274" gives 700. A
    // field without digits has no size.
    for (const char c : field) {
        if (c >= '0' && c <= '7') {
            if (value > (tarSizeLimit >> 3))
                return std::nullopt;
            value = value * 8 + (c - '0');
            digits = true;
        } else if (c == ' ' || c == '\0') {
            if (digits)
                break;
        } else {
            return std::nullopt;
        }
    }
    return digits ? std::optional(value) : std::nullopt;
}

QByteArray TarStreamReader::paxPath(const QByteArray& records)
{
    // "<length> <key>=<value>\n" each, the length counting the whole record.
    qsizetype at = 0;
    while (at < records.size()) {
        // In "18 path=usr/a.txt\n" the space is at 2 and the length is 18, so the record is the 14
        // characters after the space and the path is "usr/a.txt".
        const qsizetype space = records.indexOf(' ', at);
        bool number = false;
        const qsizetype length = space < 0 ? 0 : records.mid(at, space - at).toLongLong(&number);
        // Compared with what is left, so that a huge length cannot wrap the sum past the end.
        if (!number || length <= space - at + 1 || length > records.size() - at || records.at(at + length - 1) != '\n')
            return {};
        const QByteArray record = records.mid(space + 1, at + length - space - 2); // without the newline
        if (record.startsWith("path="))
            return record.mid(5);
        at += length;
    }
    // Without a path record the name stays empty, and readHeader falls back to the next header's
    // own name fields.
    return {};
}
