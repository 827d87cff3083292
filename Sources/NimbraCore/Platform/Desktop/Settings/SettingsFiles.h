#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// Where and how much of the user's settings files are read (HistorySettings). An absolute path the
// settings name lies in the home, or else below the system root (/etc's files, the folders of the
// search path): a test gives a tree of its own. Only regular files are read (a link is followed),
// each at most fileLimit bytes, without blocking on a FIFO. Any thread; one object per reading.
class SettingsFiles {
public:
    // Startup files are a few kilobytes; a larger one is no one's settings.
    static constexpr qint64 fileLimit = qint64(256) << 10;
    static constexpr int folderEntriesLimit = 4096;

    SettingsFiles(QString home, FileURL systemRoot);

    [[nodiscard]] const QString& home() const { return home_; }
    // The path `named` (absolute, clean) leads to on this machine.
    [[nodiscard]] QString located(const QString& named) const;
    // Whether settings may read in the file: one in the home or below /etc.
    [[nodiscard]] bool mayReadIn(const QString& named) const;
    // The text of the regular file at `named`; none when it cannot be read or is larger than fileLimit.
    // `tooLarge`, when given, says whether it is there but larger: what it says is then missed.
    [[nodiscard]] std::optional<QString> text(const QString& named, bool* tooLarge = nullptr) const;
    // The names of the folder's entries, sorted, at most folderEntriesLimit of them (`complete`, when
    // given, is cleared where it holds more); none when it cannot be read.
    [[nodiscard]] QStringList entries(const QString& named, bool* complete = nullptr) const;

private:
    QString home_;
    FileURL systemRoot_;
    bool systemIsRoot_;
};

// What one reading (a shell's startup files, an editor's settings) may still read, and the files it
// is reading now, so that none is read again inside itself.
class SettingsReadingCaps {
public:
    static constexpr int filesLimit = 256;
    static constexpr qint64 bytesLimit = qint64(4) << 20;

    // Whether a file of `bytes` may still be read; the first time one may not, the reading is cut short.
    [[nodiscard]] bool mayRead(qint64 bytes);
    // False when the file is being read already (and so is not read again); otherwise it is marked
    // as being read until done() is called for it.
    [[nodiscard]] bool enter(const QString& file);
    void done(const QString& file);
    [[nodiscard]] bool cutShort() const { return cutShort_; }
    void cut() { cutShort_ = true; }

private:
    int files_ = 0;
    qint64 bytes_ = 0;
    bool cutShort_ = false;
    QSet<QString> open_;
};

// When a reading of the user's settings must end, on a clock a test may give: once it has passed,
// the reading reads no further file and says it was cut short, so that whatever the settings folders
// hold, a scan waits for them a bounded time. Copyable; any thread.
class SettingsDeadline {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // What the program's reading may take: real settings with their plugin trees are read within a
    // fraction of it on a loaded machine; the rest of the reading (the search path's programs) and a
    // file begun before it passed end within a second.
    static constexpr std::chrono::milliseconds readingTime{750};

    // One that never passes.
    SettingsDeadline() = default;
    // readingTime from now on `clock` (the steady clock where none is given).
    explicit SettingsDeadline(Clock clock, std::chrono::steady_clock::duration within = readingTime);

    [[nodiscard]] bool passed() const;

private:
    Clock clock_;
    std::chrono::steady_clock::time_point at_{};
};
