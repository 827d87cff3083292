#include "NimbraCore/Platform/SnapInstallation.h"

#include "NimbraCore/Platform/BoundedFileReader.h"
#include "NimbraCore/Platform/PlatformLocations.h"
#include "NimbraCore/Scanners/CleanerSupport.h"
#include "NimbraCore/Scanners/FolderNames.h"

#include <QRegularExpression>

#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 snapYamlSizeLimit = qint64(1) << 20;

bool isPlainSnapName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'));
}

// A top-level "version:" line; quotes around the value are dropped.
QString yamlVersion(const QByteArray& yaml)
{
    for (const QByteArray& line : yaml.split('\n')) {
        if (!line.startsWith("version:"))
            continue;
        QString value = QString::fromUtf8(line.mid(8)).trimmed();
        if (value.size() >= 2 && (value.front() == u'\'' || value.front() == u'"') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

SnapInstallation::SnapInstallation(FileURL systemRoot)
    : mount_(PlatformLocations::snapMountFolder(systemRoot)), imageFolder_(PlatformLocations::snapImageFolder(systemRoot))
{
}

std::optional<QString> SnapInstallation::currentRevision(const QString& name) const
{
    if (!isValidName(name))
        return std::nullopt;
    std::array<char, 256> target{};
    const FileURL current = mount_.appending(name).appendingNative("current");
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n <= 0 || size_t(n) == target.size())
        return std::nullopt;
    const QString revision = QString::fromUtf8(target.data(), n);
    return isPlainSnapName(revision) ? std::optional(revision) : std::nullopt;
}

QString SnapInstallation::version(const QString& name, QStringList* warnings) const
{
    const auto revision = currentRevision(name);
    if (!revision)
        return {};
    const FileURL yaml = mount_.appending(name).appending(*revision).appendingNative("meta/snap.yaml");
    int error = 0;
    const auto text = BoundedFileReader::read(yaml, snapYamlSizeLimit, &error);
    if (!text && warnings && error != ENOENT)
        warnings->append(CleanerSupport::cannotRead(yaml, error));
    return text ? yamlVersion(*text) : QString();
}

std::vector<FileURL> SnapInstallation::images(const QString& name) const
{
    std::vector<FileURL> found;
    std::vector<std::string> names;
    if (!isValidName(name) || FolderNames::listSorted(imageFolder_, names) != 0)
        return found;
    const std::string prefix = name.toStdString() + "_";
    for (const std::string& entry : names) {
        struct stat st {};
        const FileURL image = imageFolder_.appendingNative(entry);
        // An instance's images ("<name>_<key>_<revision>") are not the snap's own.
        const std::string revision = entry.starts_with(prefix) ? entry.substr(prefix.size()) : std::string();
        if (revision.size() > 5 && revision.ends_with(".snap") && revision.find('_') == std::string::npos
            && ::lstat(image.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            found.push_back(image);
    }
    return found;
}

std::optional<QString> SnapInstallation::origin(const QString& name) const
{
    const auto revision = currentRevision(name);
    if (!revision || revision->startsWith(QLatin1Char('x')))
        return std::nullopt;
    return QStringLiteral("Snap Store");
}

bool SnapInstallation::isValidName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9-]{0,39}(_[a-z0-9]{1,10})?$"));
    return pattern.match(name).hasMatch();
}
