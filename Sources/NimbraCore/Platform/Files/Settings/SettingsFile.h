#pragma once

#include <QSettings>
#include <QString>

#include <atomic>
#include <memory>

class SettingsFileNotices;

// Settings kept in a program's own INI preferences file. QSettings opens that file with a plain open
// whenever it reads it (when made, and at each sync once it changed), and its lock "<file>.lock"
// whenever it writes (to see whether a lock left there is stale): something other than a regular
// file in either place, a FIFO above all, would hold the program there for good. So before each
// read and save QSettings makes (made, sync(), the save it schedules after a change, the last one
// when it goes) both places are looked at without being opened, and settings that find anything
// else there than a regular file (a link is followed) or nothing at all stop reading and saving
// for the rest of the session: they live in memory and their file is reported to the notices.
//
// What remains: a FIFO put in place between that look and QSettings' open of the file, a window of
// microseconds at each save, is opened all the same; QSettings gives no way to open its file for it.
class CheckedSettings : public QSettings {
    Q_OBJECT
public:
    // Settings in `path`; `notices` (never null) outlives them. Kept in memory from the start, the
    // file is never read.
    CheckedSettings(QString path, bool keptInMemory, SettingsFileNotices* notices);

    // The INI file they stand for (fileName() names a placeholder once they are kept in memory).
    [[nodiscard]] const QString& filePath() const { return path_; }
    [[nodiscard]] bool isKeptInMemory() const { return keptInMemory_.load(); }
    // sync() once the file and its lock were looked at; false when the settings are kept in memory.
    bool checkedSync();
    // Whether the file and its lock may be opened now; the first time they may not, the settings
    // are kept in memory from then on and this is reported.
    bool mayOpenFile();

protected:
    // The save QSettings schedules after a change goes through the same look.
    bool event(QEvent* event) override;

private:
    QString path_;
    std::atomic<bool> keptInMemory_;
    SettingsFileNotices* notices_;
};

namespace SettingsFile {

// The settings kept in the INI file at `path`, as CheckedSettings; notices go to `notices`, by
// default the program's. Settings that find something other than a regular file there (or in the
// lock's place) when made start from their defaults and live in memory. Any thread.
[[nodiscard]] std::shared_ptr<QSettings> open(const QString& path, SettingsFileNotices* notices = nullptr);

// settings.sync(), through the look of CheckedSettings when they are such (a plain sync otherwise).
// False when they are kept in memory.
bool sync(QSettings& settings);

} // namespace SettingsFile
