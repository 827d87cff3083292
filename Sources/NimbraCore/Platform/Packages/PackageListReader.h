#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <cstring>
#include <memory>

struct LZ4F_dctx_s;

// Reads the package tools' list files in runs of whole lines through fixed buffers, so that a list
// is never held whole: apt's downloaded lists (fifty megabytes of text, plain or in one lz4 frame
// as apt keeps them when told to keep them compressed) and dpkg's lists of installed files. A file
// is opened without following a final link and must be a regular file of at most the size limit;
// the text of a frame may reach textSizeLimit. One reader per thread; it may read one list after
// another with the same buffers.
class PackageListReader {
public:
    static constexpr qint64 listSizeLimit = qint64(256) << 20; // apt's lists, the default
    static constexpr qint64 textSizeLimit = qint64(1) << 30;
    static constexpr qsizetype defaultBufferBytes = qsizetype(1) << 18;

    // bufferBytes bounds a run, and so the longest line kept whole.
    explicit PackageListReader(qint64 sizeLimit = listSizeLimit, qsizetype bufferBytes = defaultBufferBytes);
    explicit PackageListReader(const FileURL& file, qint64 sizeLimit = listSizeLimit,
                               qsizetype bufferBytes = defaultBufferBytes);
    ~PackageListReader();
    PackageListReader(const PackageListReader&) = delete;
    PackageListReader& operator=(const PackageListReader&) = delete;

    // Starts on a list, leaving the one before: an ".lz4" name is decompressed.
    void open(const FileURL& file);
    // The same for the list `name` in the open folder `folderFd`, opened through the calling
    // thread's `opener` (a pass over very many lists of one folder); `file` is its path.
    void openAt(const RegularFile::Opener& opener, int folderFd, const char* name, const FileURL& file);
    // The same for the entry `name` of the folder `opener` opens in.
    void openAt(const RegularFile::FolderOpener& opener, const char* name, const FileURL& file);
    // The next lines: every one ends in "\n" but the list's last, and no line spans two runs; a
    // line longer than the buffer comes cut to the buffer's length and its rest is passed over.
    // Valid until the next call. Empty at the end of the list or once reading failed.
    [[nodiscard]] QByteArrayView next();
    // Whether the run next() gave last holds the rest of the list: a list that fits the buffer
    // comes in one run, which then stays valid until the next call of open() or next().
    [[nodiscard]] bool gaveLastRun() const { return gaveLastRun_; }
    // 0 while the list reads well; else the errno of the failure: EFBIG for a file over the limit,
    // EINVAL for one that is not a regular file, EILSEQ for a malformed or truncated frame or a
    // text over the limit. A list that fails at its end has handed out lines before.
    [[nodiscard]] int error() const { return error_; }

    // Calls visit with each line of a run, without its "\n".
    template <class Visit>
    static void forEachLine(QByteArrayView run, Visit&& visit)
    {
        const char* line = run.data();
        const char* const end = line + run.size();
        while (line < end) {
            const void* newline = std::memchr(line, '\n', size_t(end - line));
            const char* stop = newline ? static_cast<const char*>(newline) : end;
            visit(QByteArrayView(line, stop - line));
            line = stop + 1;
        }
    }

private:
    struct DecompressorFree {
        void operator()(LZ4F_dctx_s* context) const;
    };

    // Starts on the list `fd` opened (`opened`: what fstat says of it), or failed to open with
    // `openError`.
    void start(OwnedDescriptor fd, int openError, const struct stat& opened, const FileURL& file);
    // Appends list text after the kept bytes; false at the end of the text or on a failure.
    bool fill();
    bool readPlain();
    bool decompress();
    bool fail(int error);

    OwnedDescriptor fd_;
    std::unique_ptr<LZ4F_dctx_s, DecompressorFree> decompressor_;
    bool decompressing_ = false;
    std::unique_ptr<char[]> text_;
    qsizetype capacity_;
    qint64 sizeLimit_;
    qsizetype start_ = 0; // text_[start_, end_) is read and not yet handed out
    qsizetype end_ = 0;
    std::unique_ptr<char[]> input_; // compressed bytes read and not yet decompressed
    qsizetype inputStart_ = 0;
    qsizetype inputEnd_ = 0;
    qint64 fileBytes_ = 0;
    qint64 textBytes_ = 0;
    bool frameDone_ = false;
    bool fileDone_ = false;
    bool gaveLastRun_ = false;
    qint64 statedBytes_ = -1; // the plain file's size when it was opened
    bool skippingRest_ = false; // of a line cut at the buffer's length
    int error_ = 0;
};
