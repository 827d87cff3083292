#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <fcntl.h>

#include <QFile>

#include <algorithm>
#include <utility>
#include <vector>

namespace FolderNames {

bool isAscii(std::string_view raw) noexcept
{
    return std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString decoded(std::string_view raw)
{
    // An ASCII name decodes to its own bytes: no decoder, and no copy of the bytes, is needed.
    if (isAscii(raw))
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    return QFile::decodeName(QByteArray(raw.data(), qsizetype(raw.size())));
}

std::string textOrderKey(std::string_view raw)
{
    // Composition never changes ASCII text, which is nearly every name.
    if (isAscii(raw))
        return std::string(raw);
    const QByteArray composed = decoded(raw).normalized(QString::NormalizationForm_C).toUtf8();
    return std::string(composed.constData(), size_t(composed.size()));
}

std::string textOrderKey(const FileURL& url)
{
    return textOrderKey(std::string_view(url.native()));
}

namespace {

// One entry being sorted: its name, its type, and the composed form of a name that is not ASCII
// (an ASCII name is its own order key, and nearly every name is one).
struct SortedName {
    std::string raw;
    std::string composed;
    unsigned char type = DT_UNKNOWN;
    bool ascii = true;

    [[nodiscard]] const std::string& key() const { return ascii ? raw : composed; }
};

bool inNameOrder(const SortedName& a, const SortedName& b)
{
    if (const int order = a.key().compare(b.key()); order != 0)
        return order < 0;
    return a.raw < b.raw;
}

} // namespace

int listSorted(int folderFd, std::vector<std::string>& names, std::vector<unsigned char>* types)
{
    // Kept by the thread from one folder to the next: walks list thousands of folders on the pool's
    // threads, and growing a fresh list each time costs more than the listing.
    static thread_local std::vector<SortedName> entries;
    entries.clear();
    static thread_local std::vector<char> buffer(65536);
    const int error = forEachDirectoryEntry(folderFd, buffer.data(), buffer.size(), [&](std::string_view raw, unsigned char type) {
        SortedName& entry = entries.emplace_back();
        entry.raw.assign(raw);
        entry.type = type;
        entry.ascii = isAscii(raw);
        if (!entry.ascii)
            entry.composed = textOrderKey(raw);
    });
    names.clear();
    if (types)
        types->clear();
    if (error != 0)
        return error;
    std::sort(entries.begin(), entries.end(), inNameOrder);
    names.reserve(entries.size());
    if (types)
        types->reserve(entries.size());
    for (SortedName& entry : entries) {
        names.push_back(std::move(entry.raw));
        if (types)
            types->push_back(entry.type);
    }
    // A very large folder's list is not kept for the rest of the thread's life.
    if (entries.capacity() > 4096)
        std::vector<SortedName>().swap(entries);
    return 0;
}

QString lowerCaseExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return decoded(name.substr(dot + 1)).toLower();
}

int listSorted(const FileURL& folder, std::vector<std::string>& names)
{
    const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
    return dir ? listSorted(dir.get(), names) : errno;
}

std::string childPath(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    assignChildPath(path, folder, name);
    return path;
}

void assignChildPath(std::string& path, std::string_view folder, std::string_view name)
{
    path.assign(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
}

} // namespace FolderNames

std::string_view FolderNames::nameFromEnd(std::string_view path, int n)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    for (;; --n) {
        const std::size_t slash = path.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (n == 0)
            return name;
        if (slash == std::string_view::npos || slash == 0)
            return {};
        path = path.substr(0, slash);
    }
}
