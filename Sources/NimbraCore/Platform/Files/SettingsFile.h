#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// A program's own INI preferences file. QSettings opens it with a plain open when it is made, and
// its lock file "<file>.lock" (to see whether a lock left there is stale) whenever it writes: a FIFO
// in either place would hold the program for good. Any thread.
namespace SettingsFile {

// The settings kept in the INI file at `path`. When something that is no regular file (a link is
// followed) stands in the file's place or the lock's, it is left alone: the settings then start from
// their defaults and live in memory for the session, and nothing is read or written anywhere.
[[nodiscard]] std::shared_ptr<QSettings> open(const QString& path);

} // namespace SettingsFile
