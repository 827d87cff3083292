#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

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
    // projectArtifact; trash: the files/ folders of the volumes' Trash, beside the home Trash's
    std::vector<FileURL> allowedRoots;
    FileURL root;                        // temporaryItem
    std::uint32_t ownerUID = 0;          // temporaryItem
    // appUninstall, privilegedAppUninstall: the application's bundle; here its desktop entry, which
    // an uninstall removes also where it is a link (the link, never what it leads to).
    std::optional<FileURL> appBundleURL;
    // appUninstall: the icon the application's launcher names (its Icon= value), whose own files
    // in the user's icon folders the removal may take; empty for none.
    QString launcherIcon;
    // appUninstall: the names of the application's own folders directly in the home folder,
    // without the leading dot ("claws-mail" for ~/.claws-mail); empty for none.
    QStringList homeFolders;
    // appUninstall: the application's own image files (an AppImage its launcher runs, installed by
    // hand), which may go wherever they lie in the home folder, each as spelled exactly; empty for
    // none.
    std::vector<FileURL> appImages;
    // appUninstall: the user's links in the home's program folders (~/bin, ~/.local/bin) that lead
    // to the application's files, which go with them as the links, each as spelled exactly; empty
    // for none.
    std::vector<FileURL> programLinks;
    // appUninstall: a Windows program's own parts in its Wine prefix (its folder, its shortcuts),
    // which go as the inventory found them below the prefix's drive_c, each as spelled exactly;
    // empty for none.
    std::vector<FileURL> prefixParts;
    QString toolName;                    // cliToolLeftover

    static DeletionOperationContext projectArtifact(std::vector<FileURL> allowedRoots)
    {
        auto c = of(Case::projectArtifact);
        c.allowedRoots = std::move(allowedRoots);
        return c;
    }
    static DeletionOperationContext trash(std::vector<FileURL> volumeTrashFiles)
    {
        auto c = of(Case::trash);
        c.allowedRoots = std::move(volumeTrashFiles);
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
                                                 QStringList homeFolders = {}, std::vector<FileURL> appImages = {},
                                                 std::vector<FileURL> programLinks = {}, std::vector<FileURL> prefixParts = {})
    {
        auto c = of(Case::appUninstall);
        c.appBundleURL = std::move(bundle);
        c.launcherIcon = std::move(launcherIcon);
        c.homeFolders = std::move(homeFolders);
        c.appImages = std::move(appImages);
        c.programLinks = std::move(programLinks);
        c.prefixParts = std::move(prefixParts);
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
