#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <functional>
#include <optional>

// Where the helper lies seen from the main program, and the main program seen from the helper.
// A build here is a plain folder: both executables lie side by side; the "*.app" layout is kept
// for a bundle-shaped install. Pure functions except the live lookups, callable from any thread.
class MenuBarHelperLocator {
public:
    static inline const QString helperAppName = QStringLiteral("KorvaneMenuBar.app");
    static inline const QString helperExecutableName = QStringLiteral("KorvaneMenuBar");
    static inline const QString mainExecutableName = QStringLiteral("Korvane");

    using ApplicationLookup = std::function<std::optional<FileURL>(const QString& bundleID)>;
    using FileExists = std::function<bool(const FileURL&)>;

    // The helper bundle inside an "*.app" main bundle, else the helper beside the main executable,
    // else none. Does not look at the disk.
    static std::optional<FileURL> helperAppURL(const FileURL& mainBundleURL, const std::optional<FileURL>& mainExecutableURL);
    // The helper's executable inside an "*.app" main bundle. Does not look at the disk.
    static QString helperExecutablePath(const FileURL& mainBundleURL);
    // The helper's executable wherever helperAppURL points: the URL itself for a bare executable.
    static std::optional<FileURL> helperExecutableURL(const FileURL& mainBundleURL, const std::optional<FileURL>& mainExecutableURL);

    // The main bundle four folders above a helper bundle when it exists, else "Korvane" beside
    // the helper's executable when it exists, else what the lookup gives for the identifier.
    static std::optional<FileURL> mainAppURL(const FileURL& helperBundleURL, const std::optional<FileURL>& helperExecutableURL,
                                             const QString& mainBundleID, const ApplicationLookup& workspaceLookup = liveLookup,
                                             const FileExists& fileExists = liveFileExists);

    // The running program's folder (its "bundle") and executable.
    static FileURL currentBundleURL();
    static FileURL currentExecutableURL();

    // An installed application by identifier: the absolute program of the desktop entry
    // "<id>.desktop" in the user's or the system's applications folders.
    static std::optional<FileURL> liveLookup(const QString& bundleID);
    static bool liveFileExists(const FileURL& url);

    static bool hasAppExtension(const FileURL& url);
};
