#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Why a path is removed. Every removal names exactly one; the safety policy takes its allowed
// roots and rules from it. Only the payload fields of the case are meaningful.
struct DeletionOperationContext {
    enum class Case {
        projectArtifact,
        temporaryItem,
        appUninstall,
        privilegedAppUninstall,
        cliToolLeftover,
        xcodeCache,
        packageManagerCache,
        aiModel,
        aiAgentData,
        appCache,
        appLog,
        oldInstaller,
        personalFile,
        trash,
        cliPrune,
    };

    Case kind = Case::personalFile;
    std::vector<FileURL> allowedRoots;   // projectArtifact
    FileURL root;                        // temporaryItem
    std::uint32_t ownerUID = 0;          // temporaryItem
    std::optional<FileURL> appBundleURL; // appUninstall, privilegedAppUninstall
    // appUninstall: the icon the application's launcher names (its Icon= value), whose own files
    // in the user's icon folders the removal may take; empty for none.
    QString launcherIcon;
    // appUninstall: the names of the application's own folders directly in the home folder,
    // without the leading dot ("claws-mail" for ~/.claws-mail); empty for none.
    QStringList homeFolders;
    QString toolName;                    // cliToolLeftover

    static DeletionOperationContext projectArtifact(std::vector<FileURL> allowedRoots)
    {
        auto c = of(Case::projectArtifact);
        c.allowedRoots = std::move(allowedRoots);
        return c;
    }
    static DeletionOperationContext temporaryItem(FileURL root, std::uint32_t ownerUID)
    {
        auto c = of(Case::temporaryItem);
        c.root = std::move(root);
        c.ownerUID = ownerUID;
        return c;
    }
    static DeletionOperationContext appUninstall(std::optional<FileURL> bundle, QString launcherIcon = {},
                                                 QStringList homeFolders = {})
    {
        auto c = of(Case::appUninstall);
        c.appBundleURL = std::move(bundle);
        c.launcherIcon = std::move(launcherIcon);
        c.homeFolders = std::move(homeFolders);
        return c;
    }
    static DeletionOperationContext privilegedAppUninstall(std::optional<FileURL> bundle)
    {
        auto c = of(Case::privilegedAppUninstall);
        c.appBundleURL = std::move(bundle);
        return c;
    }
    static DeletionOperationContext cliToolLeftover(QString toolName)
    {
        auto c = of(Case::cliToolLeftover);
        c.toolName = std::move(toolName);
        return c;
    }
    static DeletionOperationContext of(Case plainCase)
    {
        DeletionOperationContext c;
        c.kind = plainCase;
        return c;
    }
};
