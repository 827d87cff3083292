#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// One running application as captured by the application shell.
struct RunningAppProcessInfo {
    std::optional<QString> bundleID;
    QString sanitizedName;
    std::optional<FileURL> bundleURL;
    std::optional<FileURL> executableURL;
    // The script a shell or an interpreter runs (RunningApplication::scriptURL).
    std::optional<FileURL> scriptURL = std::nullopt;
    // The AppImage it is a program of (RunningApplication::appImageURL).
    std::optional<FileURL> appImageURL = std::nullopt;
    // It runs from an AppImage's folder whose image could not be told (RunningApplication::inUntoldAppImage).
    bool inUntoldAppImage = false;

    friend bool operator==(const RunningAppProcessInfo&, const RunningAppProcessInfo&) = default;
};

inline size_t qHash(const RunningAppProcessInfo& app, size_t seed = 0) noexcept
{
    return qHashMulti(seed, app.bundleID.value_or(QString()), app.sanitizedName,
                      app.bundleURL.value_or(FileURL()), app.executableURL.value_or(FileURL()),
                      app.scriptURL.value_or(FileURL()), app.appImageURL.value_or(FileURL()), app.inUntoldAppImage);
}
