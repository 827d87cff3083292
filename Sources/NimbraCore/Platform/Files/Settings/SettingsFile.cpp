#include "NimbraCore/Platform/Files/Settings/SettingsFile.h"

#include "NimbraCore/Platform/Files/Settings/SettingsFileNotices.h"

#include <QEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>

#include <vector>

namespace {

Q_LOGGING_CATEGORY(settingsFileLog, "korvane.settings")

// Below /dev/null, which is never a folder: every read, lock and write of such a file fails at
// once, and QSettings keeps the values set in memory. One place per file, since QSettings shares
// what it holds between the settings of one path.
QString settingsInMemoryOnly(const QString& path)
{
    return QStringLiteral("/dev/null") + (path.startsWith(u'/') ? path : u'/' + path);
}

// Something stands at `path` that is no regular file (a link is followed). stat never opens it.
bool isNoRegularSettingsFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// The file or its lock that may not be opened, if any.
QString unopenableSettingsPlace(const QString& path)
{
    for (const QString& place : {path, path + QStringLiteral(".lock")}) {
        if (isNoRegularSettingsFile(place))
            return place;
    }
    return {};
}

// QSettings saves what changed when it goes, with no way to stop it: settings kept in memory that
// go with changes unsaved are kept instead, unreachable, for the rest of the process.
void releaseCheckedSettings(CheckedSettings* settings)
{
    if (!settings->isKeptInMemory() && settings->mayOpenFile()) {
        delete settings;
        return;
    }
    static QMutex mutex;
    static auto* kept = new std::vector<CheckedSettings*>;
    QMutexLocker lock(&mutex);
    kept->push_back(settings);
}

} // namespace

CheckedSettings::CheckedSettings(QString path, bool keptInMemory, SettingsFileNotices* notices)
    : QSettings(keptInMemory ? settingsInMemoryOnly(path) : path, QSettings::IniFormat),
      path_(std::move(path)),
      keptInMemory_(keptInMemory),
      notices_(notices)
{
    if (keptInMemory)
        notices_->reportKeptInMemory(path_);
}

bool CheckedSettings::mayOpenFile()
{
    if (keptInMemory_.load())
        return false;
    const QString place = unopenableSettingsPlace(path_);
    if (place.isEmpty())
        return true;
    if (!keptInMemory_.exchange(true)) {
        qCWarning(settingsFileLog, "%s is no regular file: settings are kept for this session only", qPrintable(place));
        notices_->reportKeptInMemory(path_);
    }
    return false;
}

bool CheckedSettings::checkedSync()
{
    if (!mayOpenFile())
        return false;
    sync();
    return true;
}

bool CheckedSettings::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest && !mayOpenFile())
        return true;
    return QSettings::event(event);
}

namespace SettingsFile {

std::shared_ptr<QSettings> open(const QString& path, SettingsFileNotices* notices)
{
    if (notices == nullptr)
        notices = &SettingsFileNotices::shared();
    const QString place = unopenableSettingsPlace(path);
    if (!place.isEmpty())
        qCWarning(settingsFileLog, "%s is no regular file: settings are kept for this session only", qPrintable(place));
    return std::shared_ptr<CheckedSettings>(new CheckedSettings(path, !place.isEmpty(), notices), releaseCheckedSettings);
}

bool sync(QSettings& settings)
{
    if (auto* checked = qobject_cast<CheckedSettings*>(&settings))
        return checked->checkedSync();
    settings.sync();
    return true;
}

} // namespace SettingsFile
