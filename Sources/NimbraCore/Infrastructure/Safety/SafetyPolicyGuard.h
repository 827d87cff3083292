#pragma once

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedLocation.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Models/Cleanup/DeletionOperationContext.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QSet>
#include <QString>

#include <optional>
#include <string>
#include <vector>

// The single gate every removal passes. Built for one deletion context, the home folder, the
// folder that stands for the file-system root and the paths of the running executables; asked to
// resolve the exact path immediately before it is removed. A value without shared state: any
// thread may build and use its own guards.
//
// Admissions (allowed roots, application bundles, editor and tool dot-folders, prune roots) hold
// for the folded key and for the exact bytes of the path, so on a case-sensitive file system a
// sibling that differs only in case or composition is never admitted; refusals use the folded key.
class SafetyPolicyGuard {
public:
    // The places of the home folder for this process's environment (BasePlaceRule::livePlaces).
    SafetyPolicyGuard(DeletionOperationContext context, const FileURL& homeDirectory, const FileURL& systemRoot,
                      QSet<QString> runningExecutablePaths);
    SafetyPolicyGuard(DeletionOperationContext context, const PlatformLocations& places, const FileURL& systemRoot,
                      QSet<QString> runningExecutablePaths);
    // With the rules of its places and root made already: a search that builds a guard for each
    // application it inspects makes them once.
    SafetyPolicyGuard(DeletionOperationContext context, SafetyBlocklistRules rules, QSet<QString> runningExecutablePaths);

    [[nodiscard]] const DeletionOperationContext& context() const noexcept { return context_; }
    [[nodiscard]] const SafetyBlocklistRules& rules() const noexcept { return rules_; }

    // The location to remove through, or none when the path is valid but nothing is to be removed
    // through a descriptor (the prune context: a path that is not exactly its root, or a root that
    // exists as a folder). Throws SafetyViolationError when the path is refused. A missing leaf is
    // no error: the location reports leafExists() false.
    [[nodiscard]] std::optional<ValidatedLocation> resolve(const FileURL& url) const;
    // resolve() with the answer released at once.
    void validateDeletionTarget(const FileURL& url) const;
    // The same judgement for one of many paths judged in a row (a scan's findings): the folders above
    // them come through the chain instead of being opened from "/" for each.
    void validateDeletionTarget(const FileURL& url, ValidatedPathWalker::FolderChain& folders) const;
    static void validateDeletionTarget(const FileURL& url, const DeletionOperationContext& context,
                                       const FileURL& homeDirectory, const FileURL& systemRoot,
                                       const QSet<QString>& runningExecutablePaths);

private:
    // An allowed root with the forms every judgement compares against, made once per guard.
    struct Root {
        QString key;
        std::vector<std::string> native;
    };
    struct Admission {
        bool admitted = false;
        bool exactRoot = false;
        bool onlyAsToolDotFolder = false;
        bool onlyAsLauncherIcon = false;
        bool onlyAsHomeFolder = false;
        bool onlyAsAppImage = false;
        bool onlyAsProgramLink = false;
        bool onlyAsPrefixPart = false;
    };

    [[nodiscard]] std::optional<ValidatedLocation> resolveThrough(const FileURL& url,
                                                                  ValidatedPathWalker::FolderChain* folders) const;
    void checkRunningExecutables(const FileURL& url, const QString& targetKey) const;
    void prepareComparisons();
    [[nodiscard]] Admission admission(const FileURL& url, const std::vector<std::string>& path, const QString& key) const;
    [[nodiscard]] bool isAdmittedBundleMember(const std::vector<std::string>& path, const QString& key) const;
    [[nodiscard]] bool isAdmittedAppDotfile(const std::vector<std::string>& path, const QString& key) const;
    [[nodiscard]] bool isAdmittedToolDotFolder(const std::vector<std::string>& path, const QString& key) const;
    [[nodiscard]] bool isAdmittedSessionLog(const std::vector<std::string>& path) const;
    [[nodiscard]] bool allowsSymlinkLeaf(const std::vector<std::string>& path, const QString& key) const;
    [[nodiscard]] std::optional<ValidatedLocation> checkLeaf(ValidatedLocation location, const FileURL& url,
                                                             const Admission& admitted) const;

    DeletionOperationContext context_;
    SafetyBlocklistRules rules_;
    QSet<QString> runningExecutablePaths_;
    std::vector<std::string> homeNative_;
    std::optional<std::vector<Root>> roots_;                   // none: the context has no allowed roots
    std::vector<std::pair<QString, QString>> executableKeys_; // each running executable and its key
};
