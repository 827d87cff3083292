#include "NimbraCore/Scanners/Caches/CacheUserData.h"

#include "NimbraCore/Scanners/Support/FolderNames.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// "*" stands for any one folder name; an empty list for the entry itself.
struct HeldData {
    const char* entry;
    std::vector<std::vector<std::string>> holders;
    const char* note;
};

const std::vector<HeldData>& heldDataTable()
{
    static const std::vector<HeldData> rows = {
        {"jetbrains", {{"*", "LocalHistory"}},
         "Holds your IDE's local history of edits, which cannot be rebuilt. Review before removing."},
        {"obexd", {{}}, "Holds files received over Bluetooth. Move the ones you want to keep before removing."},
        {"sessions", {{}}, "Holds your saved desktop session. Review before removing."},
        {"simple-scan", {{"autosaves"}}, "Holds scanned pages that were not saved yet. Save them before removing."},
        {"ibus", {{"libpinyin"}, {"pinyin"}},
         "Holds the words your input method has learnt. Review before removing."},
    };
    return rows;
}

bool existsUnfollowed(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0;
}

bool isUnlinkedFolder(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the path of names, below `folder`, leads to something, through real folders only.
bool leadsToHeldData(const FileURL& folder, const std::vector<std::string>& names, size_t from = 0)
{
    if (from == names.size())
        return existsUnfollowed(folder);
    if (!isUnlinkedFolder(folder))
        return false;
    if (names[from] != "*")
        return leadsToHeldData(folder.appendingNative(names[from]), names, from + 1);
    std::vector<std::string> children;
    if (FolderNames::listSorted(folder, children) != 0)
        return false;
    for (const std::string& child : children) {
        if (leadsToHeldData(folder.appendingNative(child), names, from + 1))
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> CacheUserData::note(const FileURL& entry)
{
    const QString name = entry.lastComponent().toLower();
    for (const HeldData& row : heldDataTable()) {
        if (name != QLatin1String(row.entry))
            continue;
        for (const auto& holder : row.holders) {
            if (leadsToHeldData(entry, holder))
                return QString::fromLatin1(row.note);
        }
    }
    return std::nullopt;
}

QStringList CacheUserData::notes()
{
    QStringList all;
    for (const HeldData& row : heldDataTable())
        all.append(QString::fromLatin1(row.note));
    return all;
}
