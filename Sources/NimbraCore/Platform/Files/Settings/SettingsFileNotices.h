#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

// The settings files whose settings could not be saved this session (something other than a
// regular file stood in a file's or its lock's place), for the window to say so. Any thread; the
// signal reaches receivers on their own threads.
class SettingsFileNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The program's notices, which settings opened without notices of their own report to.
    [[nodiscard]] static SettingsFileNotices& shared();

    // Notes that the settings of `path` are kept in memory; each file once.
    void reportKeptInMemory(const QString& path);
    [[nodiscard]] QStringList keptInMemory() const;

Q_SIGNALS:
    void changed();

private:
    mutable QMutex mutex_;
    QStringList paths_;
};
