#include "NimbraCore/Platform/Packages/PackageListReader.h"

#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <lz4frame.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qsizetype compressedChunkBytes = qsizetype(64) << 10;

} // namespace

void PackageListReader::DecompressorFree::operator()(LZ4F_dctx_s* context) const
{
    LZ4F_freeDecompressionContext(context);
}

PackageListReader::PackageListReader(qint64 sizeLimit, qsizetype bufferBytes)
    : capacity_(std::max<qsizetype>(1, bufferBytes)), sizeLimit_(sizeLimit)
{
    error_ = EBADF; // no list yet
}

PackageListReader::PackageListReader(const FileURL& file, qint64 sizeLimit, qsizetype bufferBytes)
    : PackageListReader(sizeLimit, bufferBytes)
{
    open(file);
}

void PackageListReader::open(const FileURL& file)
{
    struct stat opened {};
    OwnedDescriptor fd = RegularFile::open(file, opened);
    const int openError = errno;
    start(std::move(fd), openError, opened, file);
}

void PackageListReader::openAt(const RegularFile::Opener& opener, int folderFd, const char* name, const FileURL& file)
{
    struct stat opened {};
    OwnedDescriptor fd = opener.openAt(folderFd, name, opened);
    const int openError = errno;
    start(std::move(fd), openError, opened, file);
}

void PackageListReader::openAt(const RegularFile::FolderOpener& opener, const char* name, const FileURL& file)
{
    struct stat opened {};
    OwnedDescriptor fd = opener.openAt(name, opened);
    const int openError = errno;
    start(std::move(fd), openError, opened, file);
}

void PackageListReader::start(OwnedDescriptor fd, int openError, const struct stat& opened, const FileURL& file)
{
    fd_ = std::move(fd);
    start_ = end_ = inputStart_ = inputEnd_ = 0;
    fileBytes_ = textBytes_ = 0;
    frameDone_ = fileDone_ = skippingRest_ = gaveLastRun_ = false;
    statedBytes_ = -1;
    error_ = 0;
    decompressing_ = file.native().ends_with(".lz4");
    if (!fd_) {
        fail(openError);
        return;
    }
    // RegularFile opened nothing else, and told its length as it opened it.
    if (opened.st_size > sizeLimit_) {
        fail(EFBIG);
        return;
    }
    statedBytes_ = opened.st_size;
    if (decompressing_ && !decompressor_) {
        LZ4F_dctx* context = nullptr;
        if (LZ4F_isError(LZ4F_createDecompressionContext(&context, LZ4F_VERSION))) {
            fail(ENOMEM);
            return;
        }
        decompressor_.reset(context);
        input_ = std::make_unique_for_overwrite<char[]>(size_t(compressedChunkBytes));
    } else if (decompressing_) {
        LZ4F_resetDecompressionContext(decompressor_.get());
    }
    if (!text_)
        text_ = std::make_unique_for_overwrite<char[]>(size_t(capacity_));
}

PackageListReader::~PackageListReader() = default;

QByteArrayView PackageListReader::next()
{
    for (;;) {
        if (error_ != 0)
            return {};
        if (skippingRest_) {
            const void* newline = std::memchr(text_.get() + start_, '\n', size_t(end_ - start_));
            skippingRest_ = newline == nullptr;
            start_ = newline ? static_cast<const char*>(newline) - text_.get() + 1 : end_;
        }
        if (!skippingRest_ && start_ < end_) {
            const char* run = text_.get() + start_;
            if (fileDone_ && !decompressing_) {
                // The rest of the list is in the buffer: one run, its last line with or without "\n".
                const QByteArrayView rest(run, end_ - start_);
                start_ = end_;
                gaveLastRun_ = true;
                return rest;
            }
            if (const void* last = ::memrchr(run, '\n', size_t(end_ - start_))) {
                const qsizetype length = static_cast<const char*>(last) - run + 1;
                start_ += length;
                return QByteArrayView(run, length);
            }
            if (start_ == 0 && end_ == capacity_) {
                skippingRest_ = true;
                start_ = end_ = 0;
                return QByteArrayView(run, capacity_);
            }
        }
        // Only the start of a line is kept: a short move, once per filling of the buffer.
        std::memmove(text_.get(), text_.get() + start_, size_t(end_ - start_));
        end_ -= start_;
        start_ = 0;
        if (!fill()) {
            if (error_ != 0 || skippingRest_ || start_ == end_)
                return {};
            const QByteArrayView last(text_.get() + start_, end_ - start_);
            start_ = end_;
            gaveLastRun_ = true;
            return last; // the list's last line, without a newline
        }
    }
}

bool PackageListReader::fill()
{
    return decompressing_ ? decompress() : readPlain();
}

bool PackageListReader::readPlain()
{
    while (!fileDone_) {
        const ssize_t n = ::read(fd_.get(), text_.get() + end_, size_t(capacity_ - end_));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0) {
            fileDone_ = true;
            break;
        }
        fileBytes_ += n;
        if (fileBytes_ > sizeLimit_)
            return fail(EFBIG); // it grew while being read
        end_ += n;
        // Read up to the size the file had when opened: that is its end, as a read giving nothing
        // would tell one call later. A list that grew meanwhile reads on.
        fileDone_ = fileBytes_ == statedBytes_;
        return true;
    }
    return false;
}

bool PackageListReader::decompress()
{
    while (!frameDone_) {
        if (inputStart_ == inputEnd_) {
            if (fileDone_)
                return fail(EILSEQ); // the frame ended early
            const ssize_t n = ::read(fd_.get(), input_.get(), size_t(compressedChunkBytes));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(errno);
            fileBytes_ += n;
            if (fileBytes_ > sizeLimit_)
                return fail(EFBIG);
            fileDone_ = n == 0;
            inputStart_ = 0;
            inputEnd_ = n;
            continue;
        }
        size_t produced = size_t(capacity_ - end_);
        size_t consumed = size_t(inputEnd_ - inputStart_);
        // The decompressor keeps the history a linked block refers to in its own buffer, so the
        // text may be moved between calls.
        const size_t hint = LZ4F_decompress(decompressor_.get(), text_.get() + end_, &produced,
                                            input_.get() + inputStart_, &consumed, nullptr);
        if (LZ4F_isError(hint))
            return fail(EILSEQ);
        inputStart_ += qsizetype(consumed);
        end_ += qsizetype(produced);
        textBytes_ += qint64(produced);
        if (textBytes_ > textSizeLimit)
            return fail(EILSEQ);
        frameDone_ = hint == 0; // anything after the first frame is not read, as apt writes one
        if (produced > 0)
            return true;
        if (consumed == 0)
            return fail(EILSEQ);
    }
    return false;
}

bool PackageListReader::fail(int error)
{
    error_ = error != 0 ? error : EIO;
    return false;
}
