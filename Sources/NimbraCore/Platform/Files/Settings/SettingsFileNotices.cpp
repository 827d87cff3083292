#include "NimbraCore/Platform/Files/Settings/SettingsFileNotices.h"

#include <QMutexLocker>

SettingsFileNotices& SettingsFileNotices::shared()
{
    // Never destroyed: settings may report while the program ends, after statics are gone.
    static auto* notices = new SettingsFileNotices;
    return *notices;
}

void SettingsFileNotices::reportKeptInMemory(const QString& path)
{
    {
        QMutexLocker lock(&mutex_);
        if (paths_.contains(path))
            return;
        paths_.append(path);
    }
    Q_EMIT changed();
}

QStringList SettingsFileNotices::keptInMemory() const
{
    QMutexLocker lock(&mutex_);
    return paths_;
}
