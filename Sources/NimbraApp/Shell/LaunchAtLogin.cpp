/*
 * Starts the helper at login by means of a desktop entry in the user's autostart folder. The file
 * itself is the only record: setEnabled() writes or removes it, and state() reads it back, so
 * edits made elsewhere are noticed. Paths and the executable test come from the Environment passed
 * in, and these operations first check through isUsable() that there is a helper to start.
 * migrateLegacyIfNeeded() repairs an entry that names a different program.
 */
#include "NimbraApp/Shell/LaunchAtLogin.h"

#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraStatusKit/Link/MenuBarHelperLocator.h"
#include "NimbraStatusKit/Link/MenuBarSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isUsable(const LaunchAtLogin::Environment& env)
{
    return env.executablePath && !env.executablePath->isEmpty() && env.isExecutableFile(env.helperExecutablePath);
}

bool isRegularExecutable(const FileURL& url)
{
    struct stat st {};
    // stat() follows links, so a link to an executable passes. The regular-file test is needed
    // because a directory also answers X_OK when it may be searched.
    return ::stat(url.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(url.c_str(), X_OK) == 0;
}

std::optional<QString> entryProgram(const DesktopEntry& entry)
{
    const auto arguments = entry.execArguments();
    if (!arguments || arguments->isEmpty())
        return std::nullopt;
    // Only the program is compared later; further arguments in the entry do not matter.
    return arguments->first();
}

bool isSwitchedOn(const DesktopEntry& entry)
{
    // Type must be present, but a missing Hidden or X-GNOME-Autostart-enabled counts as on.
    return entry.value(QStringLiteral("Type")) == QStringLiteral("Application")
        && entry.value(QStringLiteral("Hidden")) != QStringLiteral("true")
        && entry.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QStringLiteral("false");
}

std::optional<QString> writeEntry(const FileURL& file, const FileURL& helper, const FileURL& folder)
{
    const auto quoted = DesktopEntry::quoteExecArgument(helper.path());
    // The path must survive the trip through QString and back. One whose bytes do not would put a
    // different file's name into the entry, so it is refused.
    if (!quoted || FileURL::fromPath(helper.path()) != helper)
        return QStringLiteral("The helper's path cannot be written into an autostart entry.");
    DesktopEntry entry = *DesktopEntry::parse("[Desktop Entry]\n");
    entry.setValue(QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(QStringLiteral("Name"), MenuBarHelperLocator::helperExecutableName);
    entry.setValue(QStringLiteral("Exec"), *quoted);
    entry.setValue(QStringLiteral("Terminal"), QStringLiteral("false"));
    entry.setValue(QStringLiteral("NoDisplay"), QStringLiteral("true"));
    entry.setValue(QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true"));

    if (!QDir().mkpath(folder.path()))
        return QStringLiteral("The folder “%1” could not be created.").arg(folder.path());
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the previous entry whole.
    QSaveFile out(file.path());
    if (!out.open(QIODevice::WriteOnly) || out.write(entry.serialized()) < 0 || !out.commit())
        return out.errorString();
    return std::nullopt;
}

} // namespace

LaunchAtLogin::Environment LaunchAtLogin::Environment::live()
{
    const QString executable = QCoreApplication::applicationFilePath();
    const FileURL main = FileURL::fromPath(executable);
    const auto helper = MenuBarHelperLocator::helperExecutableURL(MenuBarHelperLocator::currentBundleURL(), main);
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return Environment{
        MenuBarSync::defaultMainBundleID,
        executable.isEmpty() ? std::nullopt : std::optional<FileURL>(main),
        helper.value_or(FileURL()),
        FileURL::fromPath(configHome).appending(QStringLiteral("autostart")),
        &isRegularExecutable,
    };
}

FileURL LaunchAtLogin::entryURL(const Environment& environment)
{
    const QString mainID = MenuBarSync::mainBundleID(environment.bundleID);
    return environment.autostartDir.appending(MenuBarSync::helperBundleID(mainID) + QStringLiteral(".desktop"));
}

LaunchAtLogin::State LaunchAtLogin::state(const Environment& environment)
{
    if (!isUsable(environment))
        return State::unavailable;
    const auto entry = DesktopEntry::read(entryURL(environment));
    // An entry for another path counts as disabled: if it names /old/helper and the helper is now
    // /new/helper, login would not start this one.
    if (entry && isSwitchedOn(*entry) && entryProgram(*entry) == environment.helperExecutablePath.path())
        return State::enabled;
    return State::disabled;
}

std::optional<QString> LaunchAtLogin::setEnabled(bool enabled, const Environment& environment)
{
    if (!isUsable(environment))
        return unavailableMessage;
    const FileURL file = entryURL(environment);
    if (enabled)
        return writeEntry(file, environment.helperExecutablePath, environment.autostartDir);
    // A missing file is success, so switching off twice gives no error.
    if (::unlink(file.c_str()) == 0 || errno == ENOENT)
        return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(errno));
}

void LaunchAtLogin::migrateLegacyIfNeeded(const Environment& environment)
{
    if (!isUsable(environment))
        return;
    const auto entry = DesktopEntry::read(entryURL(environment));
    const auto program = entry ? entryProgram(*entry) : std::nullopt;
    // Without an entry, or with one whose program cannot be read, nothing is written: migration
    // never switches the login item on for someone who has none. If the rewrite fails, the old
    // entry stays and the next call tries again.
    if (program && *program != environment.helperExecutablePath.path())
        (void)setEnabled(true, environment);
}

bool LaunchAtLogin::wasLaunchedAsLoginItem(const QStringList& arguments)
{
    // The argument must match in full but may stand anywhere in the list.
    return arguments.contains(menuBarOnlyArgument);
}
