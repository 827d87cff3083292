/*
 * Decides which installed Node version folders may be removed and which must stay.
 * isRemovableNodeVersion first checks that the URL is a direct child of the versions folder and an
 * installed version, then asks protectedVersionNames for the names to keep and refuses those. That
 * set joins the versions with a running executable and the one the default alias leads to:
 * resolveDefaultAlias follows the alias files to a final text, and matchInstalled turns that text
 * into an installed name. compareSemver gives the single ordering behind both the sorted listing
 * and the choice of the newest version.
 */
#include "NimbraCore/Scanners/Developer/PackageManagers/NvmVersionSpecs.h"

#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"

#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Alias files hold one short line; anything longer is not an alias nvm wrote.
constexpr qsizetype maxAliasBytes = 64 * 1024;

// Only the ten ASCII digits count: nonNegativeDecimal subtracts '0' from the code unit, which
// would give a wrong value for the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// An optional sign, then decimal digits; the value must not be below zero ("-0" is 0).
std::optional<std::int64_t> nonNegativeDecimal(QStringView piece)
{
    bool negative = false;
    if (!piece.isEmpty() && (piece.front() == QLatin1Char('+') || piece.front() == QLatin1Char('-'))) {
        negative = piece.front() == QLatin1Char('-');
        piece = piece.mid(1);
    }
    // An empty piece, such as the middle of "1..3", and a lone sign both end here.
    if (piece.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : piece) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Tests before multiplying, so the signed value never overflows. With 922337203685477580
        // read so far, a next digit 7 gives exactly the 64-bit maximum and passes, while 8 lowers
        // the limit to 922337203685477579 and the text is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

// Moves index past the digits that start there and returns them without leading zeros, keeping the
// last digit: "007" gives "7" and "000" gives "0". The result is a view into text, so text must
// outlive it.
QStringView versionDigitRun(const QString& text, qsizetype& index)
{
    const qsizetype start = index;
    while (index < text.size() && isAsciiDigit(text[index]))
        ++index;
    QStringView run = QStringView(text).mid(start, index - start);
    while (run.size() > 1 && run.front() == QLatin1Char('0'))
        run = run.mid(1);
    return run;
}

// Case-insensitive, with runs of digits compared by their value ("v9" before "v10").
int naturalCompare(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            const QStringView left = versionDigitRun(a, i);
            const QStringView right = versionDigitRun(b, j);
            // With leading zeros gone, the run with more digits is the larger number, so "9" sorts
            // before "10". Runs of equal length compare correctly as text, and no run is too long
            // because nothing is converted to an integer.
            if (left.size() != right.size())
                return left.size() < right.size() ? -1 : 1;
            if (const int order = left.compare(right); order != 0)
                return order;
            // versionDigitRun has already moved both indexes past their runs; the steps below
            // would skip one more character on each side.
            continue;
        }
        const char32_t left = QChar::toCaseFolded(a[i].unicode());
        const char32_t right = QChar::toCaseFolded(b[j].unicode());
        if (left != right)
            return left < right ? -1 : 1;
        ++i;
        ++j;
    }
    // Here at least one text has ended. The one with characters left sorts later, so "v8" comes
    // before "v8-old"; when both have ended the result is 0.
    return (i < a.size()) - (j < b.size());
}

std::optional<QString> newest(const QStringList& names)
{
    if (names.isEmpty())
        return std::nullopt;
    QString best = names.front();
    for (qsizetype i = 1; i < names.size(); ++i) {
        // The comparison is strict, so among names of equal order the earliest in the list wins.
        if (NvmVersionSpecs::compareSemver(best, names[i]))
            best = names[i];
    }
    return best;
}

// The file's text, trimmed; none when it is not a readable regular file of UTF-8 or is empty.
// Only a regular file is opened, so a FIFO planted in the alias folder never stalls a scan.
std::optional<QString> readTrimmed(const FileURL& url)
{
    const OwnedDescriptor fd = RegularFile::open(url, RegularFile::Links::followed);
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxAliasBytes)
        return std::nullopt;
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    // A read may return fewer bytes than asked for or be interrupted by a signal, so it repeats
    // until the size reported by fstat is filled. Bytes added to the file after that are not read.
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        // The file became shorter since fstat; the truncate below drops the part of the buffer
        // that was never written.
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder does its work when its result is converted to a QString, so the explicit type
    // matters: with auto, hasError would be asked before anything was decoded.
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The next alias text, or none when resolution stops at `current`.
std::optional<QString> followAlias(const FileURL& aliasFolder, const QString& current)
{
    const QString low = current.toLower();
    if (low == QLatin1String("lts/*"))
        return readTrimmed(aliasFolder.appending(QStringLiteral("lts/*")));
    if (low.startsWith(QLatin1String("lts/"))) {
        const QString name = low.mid(4);
        // The name becomes part of a path, so a slash or ".." could lead the read out of the lts
        // folder. It comes from the lower-cased text, so "LTS/Iron" reads the file "lts/iron".
        if (name.isEmpty() || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/')))
            return std::nullopt;
        return readTrimmed(aliasFolder.appending(QStringLiteral("lts/") + name));
    }
    if (current.contains(QLatin1Char('/')) || current.contains(QLatin1String("..")))
        return std::nullopt;
    // Plain alias names keep their case, unlike the lts forms. A final version such as "v20.11.1"
    // normally has no alias file of that name, so the read gives none and the chain ends there.
    return readTrimmed(aliasFolder.appending(current));
}

// Tries an exact name first, ignoring case, then the newest version below a partial number. With
// v20.9.0 and v20.11.1 installed, "20" becomes "v20", matches no name exactly, and then finds
// v20.11.1 through the prefix "v20.".
std::optional<QString> matchInstalled(const QString& alias, const QStringList& installed)
{
    QString wanted = alias.toLower();
    if (wanted == QLatin1String("node") || wanted == QLatin1String("stable"))
        return newest(installed);
    if (!wanted.startsWith(QLatin1Char('v')))
        wanted.prepend(QLatin1Char('v'));
    for (const QString& name : installed) {
        if (name.toLower() == wanted)
            return name;
    }
    // Without the closing dot, "v2" would also match "v20.11.1".
    if (!wanted.endsWith(QLatin1Char('.')))
        wanted.append(QLatin1Char('.'));
    QStringList prefixed;
    for (const QString& name : installed) {
        if (name.toLower().startsWith(wanted))
            prefixed << name;
    }
    return newest(prefixed);
}

bool isVersionFolder(int folderFd, const char* name)
{
    struct stat st {};
    // The lookup goes through the open folder rather than its path, so it stays in the folder
    // being listed. An entry that cannot be examined counts as no version.
    return ::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

namespace NvmVersionSpecs {

FileURL nvmRoot(const FileURL& home)
{
    return home.appending(QStringLiteral(".nvm"));
}

FileURL versionsFolder(const FileURL& home)
{
    return nvmRoot(home).appending(QStringLiteral("versions/node"));
}

QStringList visibleVersionNames(const FileURL& versionsFolder)
{
    const OwnedDescriptor folder(::open(versionsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return {};
    QStringList names;
    std::array<char, 16384> buffer{};
    // The entry type handed over by the listing is ignored, as isVersionFolder asks the file
    // system itself. It takes the name as a C string, so the view must be followed by a
    // terminating zero.
    forEachDirectoryEntry(folder.get(), buffer.data(), buffer.size(), [&](std::string_view raw, unsigned char) {
        if (raw.front() != 'v' || !isVersionFolder(folder.get(), raw.data()))
            return;
        names << FolderNames::decoded(raw);
    });
    // Names that parse to the same numbers, such as "v1.2.3" and "v1.02.3", compare as equal and
    // keep the order of the listing.
    std::stable_sort(names.begin(), names.end(), compareSemver);
    return names;
}

std::optional<Semver> parseSemver(const QString& text)
{
    QStringView rest = QStringView(text).trimmed();
    if (rest.startsWith(QLatin1Char('v')) || rest.startsWith(QLatin1Char('V')))
        rest = rest.mid(1);
    const auto pieces = rest.split(QLatin1Char('.'));
    // Suffixes are refused too: "1.2.3-rc1" has three pieces, but "3-rc1" is not a decimal number.
    if (pieces.size() != 3)
        return std::nullopt;
    const auto major = nonNegativeDecimal(pieces[0]);
    const auto minor = nonNegativeDecimal(pieces[1]);
    const auto patch = nonNegativeDecimal(pieces[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    return Semver{*major, *minor, *patch};
}

bool compareSemver(const QString& a, const QString& b)
{
    const auto left = parseSemver(a);
    const auto right = parseSemver(b);
    if (left && right)
        return *left < *right;
    // Exactly one side is a version. When it is the right one, a is the plain text and sorts
    // first; this keeps such names from being taken as newest while a real version is present.
    if (left || right)
        return bool(right);
    return naturalCompare(a, b) < 0;
}

std::optional<QString> resolveDefaultAlias(const FileURL& nvmRoot, int maxDepth)
{
    const FileURL aliasFolder = nvmRoot.appending(QStringLiteral("alias"));
    std::optional<QString> current = readTrimmed(aliasFolder.appending(QStringLiteral("default")));
    for (int pass = 0; current && pass < maxDepth; ++pass) {
        const auto next = followAlias(aliasFolder, *current);
        if (!next)
            break;
        current = next;
    }
    return current;
}

QSet<QString> protectedVersionNames(const QStringList& installed, const FileURL& nvmRoot,
                                    const QSet<QString>& runningExecutablePaths)
{
    // The only version is kept whatever the alias says. This return also ensures that the list is
    // not empty when newest is dereferenced below.
    if (installed.size() < 2)
        return QSet<QString>(installed.begin(), installed.end());
    const FileURL versions = nvmRoot.appending(QStringLiteral("versions/node"));
    QSet<QString> kept;
    for (const QString& name : installed) {
        if (RunningProcessInspector::hasRunningExecutable(versions.appending(name), runningExecutablePaths))
            kept.insert(name);
    }
    const auto alias = resolveDefaultAlias(nvmRoot, 5);
    const auto matched = alias ? matchInstalled(*alias, installed) : std::nullopt;
    // The name may already be in the set because it is running; then nothing is added. An alias
    // that matches nothing, such as one for a version since removed, falls back to the newest.
    kept.insert(matched ? *matched : *newest(installed));
    return kept;
}

bool isRemovableNodeVersion(const FileURL& url, const FileURL& homeDirectory, const QSet<QString>& runningExecutablePaths)
{
    if (PackageManagerCacheSpecs::hasDotComponent(url))
        return false;
    const FileURL versions = versionsFolder(homeDirectory);
    // The closing slash limits the match to what lies inside the folder: a sibling whose name
    // merely begins with "node" does not pass.
    const QString prefix = SafetyBlocklistRules::canonicalPathKey(versions) + QLatin1Char('/');
    const QString key = SafetyBlocklistRules::canonicalPathKey(url);
    if (!key.startsWith(prefix))
        return false;
    const QString name = key.mid(prefix.size());
    // A remaining slash means the URL points inside a version rather than at the version folder
    // itself.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))
        || !name.startsWith(QLatin1Char('v')))
        return false;
    const QStringList installed = visibleVersionNames(versions);
    const auto lowerIs = [&name](const QString& candidate) { return candidate.toLower() == name; };
    // On a case-sensitive file system "V20.0.0" beside "v20.0.0" is another folder: the exact
    // leaf must be an installed version, not merely one of its case variants.
    if (!installed.contains(url.lastComponent()) || std::none_of(installed.begin(), installed.end(), lowerIs))
        return false;
    // Kept names are compared in lower case, so where two folders differ only in case, keeping one
    // protects both.
    const QSet<QString> kept = protectedVersionNames(installed, nvmRoot(homeDirectory), runningExecutablePaths);
    return std::none_of(kept.begin(), kept.end(), lowerIs);
}

} // namespace NvmVersionSpecs
