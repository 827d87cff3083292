#include "NimbraCore/Scanners/Support/FolderNames.h"

#include "NimbraCore/Platform/Files/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/OwnedDescriptor.h"

#include <fcntl.h>

#include <QFile>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace FolderNames {

bool isAscii(std::string_view raw) noexcept
{
    return std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString decoded(std::string_view raw)
{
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

int listSorted(int folderFd, std::vector<std::string>& names, std::vector<unsigned char>* types)
{
    // Kept by the thread from one folder to the next: walks list thousands of folders on the pool's
    // threads, and growing a fresh list each time costs more than the listing.
    static thread_local std::vector<std::tuple<std::string, std::string, unsigned char>> keyed; // (order key, exact bytes, type)
    keyed.clear();
    static thread_local std::vector<char> buffer(65536);
    const int error = forEachDirectoryEntry(folderFd, buffer.data(), buffer.size(), [&](std::string_view raw, unsigned char type) {
        keyed.emplace_back(textOrderKey(raw), std::string(raw), type);
    });
    names.clear();
    if (types)
        types->clear();
    if (error != 0)
        return error;
    std::sort(keyed.begin(), keyed.end());
    names.reserve(keyed.size());
    for (auto& [key, raw, type] : keyed) {
        names.push_back(std::move(raw));
        if (types)
            types->push_back(type);
    }
    // A very large folder's list is not kept for the rest of the thread's life.
    if (keyed.capacity() > 4096)
        std::vector<std::tuple<std::string, std::string, unsigned char>>().swap(keyed);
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

} // namespace FolderNames
