#pragma once

#include "NimbraCore/CommandLineTools/CLIToolManager.h"
#include "NimbraCore/Models/FileURL.h"

#include <QString>
#include <QStringList>

// One globally installed command-line package, as the tool screens and the cleanup sheet carry
// it. Only the fields those views read are here so far; the package scanner completes the record.
// id is makeID(manager, prefixKey, name): the same package under another install prefix is
// another record.
struct CLIToolRecord {
    QString id;
    CLIToolManager manager = CLIToolManager::brew;
    QString name;
    QStringList binaries;      // the commands the package installs
    FileURL managerExecutable; // the package manager that removes it

    // The manager's raw value, "|", the prefix key, "|", the name; nothing is escaped.
    [[nodiscard]] static QString makeID(CLIToolManager manager, const QString& prefixKey, const QString& name)
    {
        return rawValue(manager) + QLatin1Char('|') + prefixKey + QLatin1Char('|') + name;
    }

    friend bool operator==(const CLIToolRecord&, const CLIToolRecord&) = default;
};
