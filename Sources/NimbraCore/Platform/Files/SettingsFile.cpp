#include "NimbraCore/Platform/Files/SettingsFile.h"

#include <QFile>
#include <QLoggingCategory>

#include <sys/stat.h>

namespace {

Q_LOGGING_CATEGORY(settingsFileLog, "korvane.settings")

// Below /dev/null, which is never a folder: every read, lock and write of such a file fails at
// once, and QSettings keeps the values set in memory.
const QString inMemoryOnly = QStringLiteral("/dev/null/settings.ini");

// Something stands at `path` that is no regular file (a link is followed).
bool isNoRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace

namespace SettingsFile {

std::shared_ptr<QSettings> open(const QString& path)
{
    for (const QString& place : {path, path + QStringLiteral(".lock")}) {
        if (isNoRegularFile(place)) {
            qCWarning(settingsFileLog, "%s is no regular file: settings are kept for this session only", qPrintable(place));
            return std::make_shared<QSettings>(inMemoryOnly, QSettings::IniFormat);
        }
    }
    return std::make_shared<QSettings>(path, QSettings::IniFormat);
}

} // namespace SettingsFile
