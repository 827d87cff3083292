/*
 * Maps the absolute names found in settings onto this machine, reads those files and folders
 * within limits, and counts what a reading has spent. Both text() and entries() refuse a relative
 * name, then pass the rest through located() before opening anything. The caps and the deadline
 * stop nothing themselves: a caller has to ask mayRead(), enter() and passed() and act on the
 * answer.
 */
#include "NimbraCore/Platform/Desktop/Settings/SettingsFiles.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <string_view>

#include <fcntl.h>

namespace {

bool isAtOrBelowFolder(const QString& path, const QString& folder)
{
    // The added slash keeps siblings out: /home/u2 starts with /home/u but is not below it.
    return path == folder || path.startsWith(folder + u'/');
}

} // namespace

SettingsFiles::SettingsFiles(QString home, FileURL systemRoot)
    : home_(QDir::cleanPath(home)), systemRoot_(std::move(systemRoot)), systemIsRoot_(QDir::cleanPath(systemRoot_.path()) == u"/")
{
}

QString SettingsFiles::located(const QString& named) const
{
    // With the system root /tmp/t, /etc/profile becomes /tmp/t/etc/profile, while a name in the
    // home stays as it is.
    if (systemIsRoot_ || isAtOrBelowFolder(named, home_) || !named.startsWith(u'/'))
        return named;
    return QDir::cleanPath(systemRoot_.path() + named);
}

bool SettingsFiles::mayReadIn(const QString& named) const
{
    // Compares with the plain /etc, so it takes the name before located() has moved it.
    return isAtOrBelowFolder(named, home_) || isAtOrBelowFolder(named, QStringLiteral("/etc"));
}

std::optional<QString> SettingsFiles::text(const QString& named, bool* tooLarge) const
{
    if (tooLarge)
        *tooLarge = false;
    if (!named.startsWith(u'/'))
        return std::nullopt;
    int error = 0;
    const std::optional<QByteArray> bytes = BoundedFileReader::read(FileURL::fromPath(located(named)), fileLimit, &error,
                                                                    RegularFile::Links::followed);
    if (tooLarge)
        *tooLarge = !bytes && error == EFBIG;
    return bytes ? std::optional<QString>(QString::fromUtf8(*bytes)) : std::nullopt;
}

QStringList SettingsFiles::entries(const QString& named, bool* complete) const
{
    QStringList names;
    if (!named.startsWith(u'/'))
        return names;
    const OwnedDescriptor descriptor(::open(QFile::encodeName(located(named)).constData(),
                                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!descriptor)
        return names;
    std::array<char, 16384> buffer{};
    // The listing reads the folder to its end; names past the limit are left out.
    forEachDirectoryEntry(descriptor.get(), buffer.data(), buffer.size(), [&](std::string_view name, unsigned char) {
        // `complete` is only ever cleared, so the caller sets it to true first.
        if (names.size() < folderEntriesLimit)
            names.append(QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))));
        else if (complete)
            *complete = false;
    });
    // Sorting follows the limit, so an overfull folder keeps the first names met, not the
    // alphabetically first.
    names.sort();
    return names;
}

bool SettingsReadingCaps::mayRead(qint64 bytes)
{
    // The 256th file still passes and the 257th cuts the reading short; after that nothing more is
    // counted.
    if (cutShort_ || ++files_ > filesLimit || (bytes_ += bytes) > bytesLimit)
        cutShort_ = true;
    return !cutShort_;
}

bool SettingsReadingCaps::enter(const QString& file)
{
    if (open_.contains(file))
        return false;
    open_.insert(file);
    return true;
}

void SettingsReadingCaps::done(const QString& file)
{
    open_.remove(file);
}

SettingsDeadline::SettingsDeadline(Clock clock, std::chrono::steady_clock::duration within)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
    at_ = clock_() + within;
}

bool SettingsDeadline::passed() const
{
    // A default-made deadline has no clock, which is why it never passes.
    return clock_ && clock_() >= at_;
}
