#include "NimbraCore/Platform/Packages/AptArchiveIndex.h"

#include "NimbraCore/Platform/Files/BoundedFileReader.h"
#include "NimbraCore/Scanners/CleanerSupport.h"
#include "NimbraCore/Scanners/FolderNames.h"

#include <lz4frame.h>

#include <cerrno>
#include <memory>

namespace {

constexpr qint64 archiveListSizeLimit = qint64(256) << 20;
constexpr qint64 releaseSizeLimit = qint64(16) << 20;
constexpr qsizetype decompressedLimit = qsizetype(1) << 30;

// The text of an LZ4 frame; none when it is malformed, truncated or larger than the limit.
std::optional<QByteArray> lz4Decompressed(const QByteArray& compressed)
{
    LZ4F_dctx* raw = nullptr;
    if (LZ4F_isError(LZ4F_createDecompressionContext(&raw, LZ4F_VERSION)))
        return std::nullopt;
    const std::unique_ptr<LZ4F_dctx, decltype(&LZ4F_freeDecompressionContext)> context(raw, &LZ4F_freeDecompressionContext);
    QByteArray out;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    size_t offset = 0;
    size_t hint = 1;
    while (offset < size_t(compressed.size()) && hint != 0) {
        size_t outSize = size_t(chunk.size());
        size_t inSize = size_t(compressed.size()) - offset;
        hint = LZ4F_decompress(context.get(), chunk.data(), &outSize, compressed.constData() + offset, &inSize, nullptr);
        if (LZ4F_isError(hint) || out.size() + qsizetype(outSize) > decompressedLimit)
            return std::nullopt;
        out.append(chunk.constData(), qsizetype(outSize));
        offset += inSize;
        if (inSize == 0 && outSize == 0)
            return std::nullopt;
    }
    if (hint != 0)
        return std::nullopt; // the frame ended early
    return out;
}

QByteArray fieldValue(const QByteArray& text, const QByteArray& name)
{
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

struct ListName {
    std::string releasePrefix; // the list's name up to the Release file's own name
    QString component;
};

// "host_debian_dists_bookworm_main_binary-amd64_Packages": the Release file is
// "host_debian_dists_bookworm_InRelease" and the component "main". A suite may itself hold "_"
// (it stands for "/"), so every split after "_dists_" is tried by the caller.
std::vector<ListName> candidateNames(const std::string& name)
{
    std::vector<ListName> candidates;
    const size_t suffix = name.rfind("_Packages");
    const size_t dists = name.find("_dists_");
    if (dists == std::string::npos) {
        candidates.push_back({name.substr(0, suffix + 1), {}});
        return candidates;
    }
    const size_t binary = name.rfind("_binary-", suffix);
    for (size_t cut = name.find('_', dists + 7); cut != std::string::npos && cut < binary; cut = name.find('_', cut + 1)) {
        QString component = QString::fromStdString(name.substr(cut + 1, binary - cut - 1));
        component.replace(QLatin1Char('_'), QLatin1Char('/'));
        candidates.push_back({name.substr(0, cut + 1), component});
    }
    return candidates;
}

// Every line of a text, without copying it.
template <class Visit>
void forEachListLine(const QByteArray& text, Visit&& visit)
{
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        visit(QByteArrayView(text.constData() + start, end - start));
        start = end + 1;
    }
}

// The Packages lists of apt's lists folder, in name order, plain or lz4-compressed.
std::vector<std::string> packageListNames(const FileURL& listsFolder)
{
    std::vector<std::string> names;
    if (FolderNames::listSorted(listsFolder, names) != 0)
        return {};
    std::erase_if(names, [](const std::string& name) { return !name.ends_with("_Packages") && !name.ends_with("_Packages.lz4"); });
    return names;
}

std::optional<QByteArray> packageListText(const FileURL& file, int* error)
{
    auto text = BoundedFileReader::read(file, archiveListSizeLimit, error);
    if (text && file.path().endsWith(QLatin1String(".lz4")))
        text = lz4Decompressed(*text);
    return text;
}

} // namespace

AptArchiveIndex AptArchiveIndex::read(const FileURL& listsFolder, QStringList* warnings)
{
    AptArchiveIndex index;
    for (const std::string& name : packageListNames(listsFolder))
        index.addList(listsFolder, name, warnings);
    return index;
}

void AptArchiveIndex::addList(const FileURL& folder, const std::string& name, QStringList* warnings)
{
    const auto warn = [&](const std::string& file, int error) {
        if (warnings)
            warnings->append(CleanerSupport::cannotRead(folder.appendingNative(file), error));
    };
    std::optional<QString> label;
    for (const ListName& candidate : candidateNames(name)) {
        for (const char* release : {"InRelease", "Release"}) {
            if (const auto text = BoundedFileReader::read(folder.appendingNative(candidate.releasePrefix + release), releaseSizeLimit)) {
                label = archiveLabel(*text, candidate.component);
                break;
            }
        }
        if (label)
            break;
    }
    if (!label)
        return;
    int error = 0;
    const auto text = packageListText(folder.appendingNative(name), &error);
    if (!text)
        return warn(name, error != 0 ? error : EILSEQ);
    addPackages(*text, *label);
}

std::optional<QString> AptArchiveIndex::archiveLabel(const QByteArray& release, const QString& component)
{
    const QByteArray origin = fieldValue(release, "Origin");
    QByteArray suite = fieldValue(release, "Codename");
    if (suite.isEmpty())
        suite = fieldValue(release, "Suite");
    if (origin.isEmpty())
        return std::nullopt;
    QString label = QString::fromUtf8(origin);
    if (!suite.isEmpty())
        label += QLatin1Char(' ') + QString::fromUtf8(suite);
    if (!component.isEmpty())
        label += QLatin1Char('/') + component;
    return label;
}

void AptArchiveIndex::addPackages(const QByteArray& packages, const QString& origin)
{
    int originIndex = int(origins_.indexOf(origin));
    if (originIndex < 0) {
        originIndex = int(origins_.size());
        origins_.append(origin);
    }
    QByteArray package;
    QByteArray version;
    const auto commit = [&] {
        const QByteArray key = package + '\n' + version;
        if (!package.isEmpty() && !version.isEmpty() && !entries_.contains(key))
            entries_.insert(key, originIndex); // the first list holding a version names its archive
        package.clear();
        version.clear();
    };
    forEachListLine(packages, [&](QByteArrayView line) {
        if (line.trimmed().isEmpty())
            commit();
        else if (line.startsWith("Package:"))
            package = line.sliced(8).trimmed().toByteArray();
        else if (line.startsWith("Version:"))
            version = line.sliced(8).trimmed().toByteArray();
    });
    commit();
}

QHash<QString, QString> AptArchiveIndex::synopses(const FileURL& listsFolder, const QSet<QString>& packages)
{
    QHash<QString, QString> found;
    for (const std::string& name : packageListNames(listsFolder)) {
        if (found.size() == packages.size())
            break;
        if (const auto text = packageListText(listsFolder.appendingNative(name), nullptr))
            addSynopses(*text, packages, found);
    }
    return found;
}

void AptArchiveIndex::addSynopses(const QByteArray& packages, const QSet<QString>& wanted, QHash<QString, QString>& found)
{
    QString package; // of the stanza, while it is a wanted one not yet described
    forEachListLine(packages, [&](QByteArrayView line) {
        if (line.startsWith("Package:")) {
            package = QString::fromUtf8(line.sliced(8).trimmed());
            if (!wanted.contains(package) || found.contains(package))
                package.clear();
        } else if (!package.isEmpty() && line.startsWith("Description:")) {
            if (const QString synopsis = QString::fromUtf8(line.sliced(12)).simplified(); !synopsis.isEmpty())
                found.insert(package, synopsis);
            package.clear();
        } else if (line.trimmed().isEmpty()) {
            package.clear();
        }
    });
}

std::optional<QString> AptArchiveIndex::origin(const QString& package, const QString& version) const
{
    const auto found = entries_.constFind(package.toUtf8() + '\n' + version.toUtf8());
    if (found == entries_.constEnd())
        return std::nullopt;
    return origins_.at(*found);
}
