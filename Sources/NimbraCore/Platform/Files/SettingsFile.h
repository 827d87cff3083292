#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// A program's own INI preferences file. QSettings reads it in its constructor with a plain open, so
// a FIFO in its place would hold the program before its window shows, for good. Any thread.
namespace SettingsFile {

// The settings kept in the INI file at `path`. When something that is no regular file (a link is
// followed) stands there, it is left alone: the settings then start from their defaults and live in
// memory for the session, and nothing is read or written anywhere.
[[nodiscard]] std::shared_ptr<QSettings> open(const QString& path);

} // namespace SettingsFile
