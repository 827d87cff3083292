#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"

#include "NimbraCore/Infrastructure/Safety/SafetyRuleSupport.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Platform/Files/Programs/AppImageFile.h"
#include "NimbraCore/Platform/Files/Programs/ExecutableFile.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Case = DeletionOperationContext::Case;
using SafetyRuleSupport::blocked;

namespace {

bool nativeAtOrBelow(const std::vector<std::string>& path, const std::vector<std::string>& root)
{
    return path.size() >= root.size() && std::equal(root.begin(), root.end(), path.begin());
}

bool nativeStrictlyBelow(const std::vector<std::string>& path, const std::vector<std::string>& root)
{
    return path.size() > root.size() && nativeAtOrBelow(path, root);
}

// Judged by what the file holds: a name ending in ".AppImage" makes no file an application.
bool isAppImageLeaf(const ValidatedLocation& location)
{
    return AppImageFile::hasAppImageHeader(location.parentFD(), location.name().c_str());
}

bool isProgramLeaf(const ValidatedLocation& location)
{
    return ExecutableFile::isProgramAt(location.parentFD(), location.name().c_str());
}

} // namespace

SafetyPolicyGuard::SafetyPolicyGuard(DeletionOperationContext context, const FileURL& homeDirectory,
                                     const FileURL& systemRoot, QSet<QString> runningExecutablePaths)
    : context_(std::move(context)),
      rules_(homeDirectory, systemRoot),
      runningExecutablePaths_(std::move(runningExecutablePaths)),
      homeNative_(SafetyBlocklistRules::nativeComponents(rules_.homeURL()))
{
    prepareComparisons();
}

SafetyPolicyGuard::SafetyPolicyGuard(DeletionOperationContext context, const PlatformLocations& places,
                                     const FileURL& systemRoot, QSet<QString> runningExecutablePaths)
    : context_(std::move(context)),
      rules_(places, systemRoot),
      runningExecutablePaths_(std::move(runningExecutablePaths)),
      homeNative_(SafetyBlocklistRules::nativeComponents(rules_.homeURL()))
{
    prepareComparisons();
}

SafetyPolicyGuard::SafetyPolicyGuard(DeletionOperationContext context, SafetyBlocklistRules rules,
                                     QSet<QString> runningExecutablePaths)
    : context_(std::move(context)),
      rules_(std::move(rules)),
      runningExecutablePaths_(std::move(runningExecutablePaths)),
      homeNative_(SafetyBlocklistRules::nativeComponents(rules_.homeURL()))
{
    prepareComparisons();
}

// The roots' and executables' keys are the same for every path judged: a scan judges thousands.
void SafetyPolicyGuard::prepareComparisons()
{
    if (const auto roots = rules_.allowedRoots(context_)) {
        roots_.emplace();
        for (const FileURL& root : *roots)
            roots_->push_back({SafetyBlocklistRules::canonicalPathKey(root), SafetyBlocklistRules::nativeComponents(root)});
    }
    for (const QString& executable : runningExecutablePaths_)
        executableKeys_.emplace_back(executable, SafetyBlocklistRules::canonicalPathKey(FileURL::fromPath(executable)));
}

std::optional<ValidatedLocation> SafetyPolicyGuard::resolve(const FileURL& url) const
{
    return resolveThrough(url, nullptr);
}

std::optional<ValidatedLocation> SafetyPolicyGuard::resolveThrough(const FileURL& url,
                                                                   ValidatedPathWalker::FolderChain* folders) const
{
    if (!url.isAbsolute())
        throw SafetyViolationError::outsideAllowedRoots(url);
    const std::vector<std::string> path = SafetyBlocklistRules::pathPieces(url);
    if (path.empty())
        throw SafetyViolationError::protectedSystemPath(url);
    if (std::any_of(path.begin(), path.end(), [](const std::string& c) { return c == "." || c == ".."; }))
        throw SafetyViolationError::unresolvedPath(url);
    if (auto refusal = rules_.violation(url, context_))
        throw *refusal;
    const QString key = SafetyBlocklistRules::canonicalPathKey(url);
    checkRunningExecutables(url, key);

    if (!roots_)
        return std::nullopt;
    const Admission admitted = admission(url, path, key);
    if (context_.kind == Case::cliPrune) {
        if (!admitted.exactRoot)
            return std::nullopt;
    } else if (!admitted.admitted) {
        throw SafetyViolationError::outsideAllowedRoots(url);
    }

    std::optional<std::uint32_t> owner;
    if (context_.kind == Case::temporaryItem)
        owner = context_.ownerUID;
    ValidatedLocation location = ValidatedPathWalker::walk(path, url, allowsSymlinkLeaf(path, key), owner,
                                                           context_.kind == Case::temporaryItem, folders);
    return checkLeaf(std::move(location), url, admitted);
}

void SafetyPolicyGuard::validateDeletionTarget(const FileURL& url) const
{
    (void)resolve(url);
}

void SafetyPolicyGuard::validateDeletionTarget(const FileURL& url, ValidatedPathWalker::FolderChain& folders) const
{
    (void)resolveThrough(url, &folders);
}

void SafetyPolicyGuard::validateDeletionTarget(const FileURL& url, const DeletionOperationContext& context,
                                               const FileURL& homeDirectory, const FileURL& systemRoot,
                                               const QSet<QString>& runningExecutablePaths)
{
    SafetyPolicyGuard(context, homeDirectory, systemRoot, runningExecutablePaths).validateDeletionTarget(url);
}

void SafetyPolicyGuard::checkRunningExecutables(const FileURL& url, const QString& targetKey) const
{
    for (const auto& [executable, executableKey] : executableKeys_) {
        if (SafetyBlocklistRules::isAtOrBelow(executableKey, targetKey))
            throw SafetyViolationError::activeProcessLock(url, executable);
    }
}

SafetyPolicyGuard::Admission SafetyPolicyGuard::admission(const FileURL& url, const std::vector<std::string>& path,
                                                          const QString& key) const
{
    Admission result;
    for (const auto& [rootKey, rootPath] : *roots_) {
        if (key == rootKey && path == rootPath)
            result.exactRoot = true;
        // "/" and the home folder are never roots that admit anything.
        if (rootKey == QLatin1String("/") || rootKey == rules_.homeKey())
            continue;
        if (SafetyBlocklistRules::isStrictlyBelow(key, rootKey) && nativeStrictlyBelow(path, rootPath))
            result.admitted = true;
    }
    if (!result.admitted
        && (isAdmittedBundleMember(path, key) || isAdmittedAppDotfile(path, key) || isAdmittedSessionLog(path)))
        result.admitted = true;
    // A hand-installed application's launcher among the packages' launchers: only as itself, and
    // only with administrator rights.
    if (!result.admitted && context_.kind == Case::privilegedAppUninstall && rules_.isOwnSystemLauncher(url, context_.appBundleURL))
        result.admitted = true;
    if (!result.admitted && isAdmittedToolDotFolder(path, key)) {
        result.admitted = true;
        result.onlyAsToolDotFolder = true;
    }
    // The home folder is no root: of what lies directly in it, an uninstall takes only the
    // application's own dot-folders.
    if (!result.admitted && context_.kind == Case::appUninstall && rules_.isOwnHomeFolder(url, context_.homeFolders)
        && nativeStrictlyBelow(path, homeNative_)) {
        result.admitted = true;
        result.onlyAsHomeFolder = true;
    }
    // An application installed by hand may be one image file anywhere in the home folder: that
    // very file is admitted, and only as that file.
    if (!result.admitted && context_.kind == Case::appUninstall && rules_.isOwnAppImage(url, context_.appImages)) {
        result.admitted = true;
        result.onlyAsAppImage = true;
    }
    // ~/bin is no root: of what lies in the home's program folders, only the user's links to the
    // application go with it, as the links.
    if (!result.admitted && context_.kind == Case::appUninstall && rules_.isOwnProgramLink(url, context_.programLinks)) {
        result.admitted = true;
        result.onlyAsProgramLink = true;
    }
    // A Windows program's folder lies in its Wine prefix, under no root: only its own parts are
    // admitted, each as itself.
    if (!result.admitted && context_.kind == Case::appUninstall && rules_.isOwnPrefixPart(url, context_.prefixParts)) {
        result.admitted = true;
        result.onlyAsPrefixPart = true;
    }
    // ~/.icons lies under no root; in every icon folder only the launcher's own files are admitted.
    if (context_.kind == Case::appUninstall && rules_.isLauncherIcon(url, context_.launcherIcon)) {
        result.admitted = true;
        result.onlyAsLauncherIcon = true;
    }
    return result;
}

bool SafetyPolicyGuard::isAdmittedBundleMember(const std::vector<std::string>& path, const QString& key) const
{
    if ((context_.kind != Case::appUninstall && context_.kind != Case::privilegedAppUninstall) || !context_.appBundleURL)
        return false;
    const FileURL& bundle = *context_.appBundleURL;
    // An application bundle, or a self-contained application image (which is a single file).
    const auto extension = SafetyRuleSupport::extensionOf(bundle.lastComponent());
    if (!extension || (extension->toLower() != QLatin1String("app") && extension->toLower() != QLatin1String("appimage")))
        return false;
    return SafetyBlocklistRules::isAtOrBelow(key, SafetyBlocklistRules::canonicalPathKey(bundle))
        && nativeAtOrBelow(path, SafetyBlocklistRules::nativeComponents(bundle));
}

bool SafetyPolicyGuard::isAdmittedAppDotfile(const std::vector<std::string>& path, const QString& key) const
{
    if (context_.kind != Case::appUninstall || !rules_.isAllowedAppDotfile(key) || !nativeStrictlyBelow(path, homeNative_))
        return false;
    QStringList exact;
    for (size_t i = homeNative_.size(); i < path.size(); ++i)
        exact.append(FolderNames::decoded(path[i]));
    const QString relative = exact.join(QLatin1Char('/'));
    return (exact.size() == 1 && SafetyBlocklistRules::allowedAppDotfiles().contains(relative))
        || SafetyBlocklistRules::allowedAppDotSubfolders().contains(relative);
}

bool SafetyPolicyGuard::isAdmittedToolDotFolder(const std::vector<std::string>& path, const QString& key) const
{
    if (context_.kind != Case::cliToolLeftover)
        return false;
    const auto dotKey = rules_.cliToolDotDirKey(context_.toolName);
    const QByteArray exactName = QFile::encodeName(QLatin1Char('.') + context_.toolName);
    return dotKey && *dotKey == key && path.size() == homeNative_.size() + 1 && nativeAtOrBelow(path, homeNative_)
        && path.back() == exactName.toStdString();
}

// The previous session's error log lies directly in the home folder, which no root admits.
bool SafetyPolicyGuard::isAdmittedSessionLog(const std::vector<std::string>& path) const
{
    const auto log = SafetyBlocklistRules::nativeComponents(rules_.places().previousSessionErrors());
    return context_.kind == Case::appLog && path == log;
}

bool SafetyPolicyGuard::allowsSymlinkLeaf(const std::vector<std::string>& path, const QString& key) const
{
    if (context_.kind == Case::trash)
        return true;
    // A launcher the user linked into the menu goes as the link: unlinking it never touches what it
    // leads to.
    if (context_.kind == Case::appUninstall) {
        const bool ownLink = std::any_of(context_.programLinks.begin(), context_.programLinks.end(),
                                         [&](const FileURL& link) { return path == SafetyBlocklistRules::pathPieces(link); });
        return ownLink
            || (context_.appBundleURL && path == SafetyBlocklistRules::pathPieces(*context_.appBundleURL)
                && FolderNames::decoded(path.back()).endsWith(QLatin1String(".desktop")));
    }
    if (context_.kind != Case::privilegedAppUninstall)
        return false;
    const QString binKey = SafetyBlocklistRules::key(rules_.systemRoot() + QStringList{"usr", "local", "bin"});
    return key.startsWith(binKey + QLatin1Char('/'));
}

std::optional<ValidatedLocation> SafetyPolicyGuard::checkLeaf(ValidatedLocation location, const FileURL& url,
                                                              const Admission& admitted) const
{
    // The walk examined the leaf moments ago; what it found is what is judged.
    const bool readable = location.leafExists();
    const struct stat& st = location.leafStatus();
    if (context_.kind == Case::cliPrune) {
        if (readable && S_ISDIR(st.st_mode))
            return std::nullopt;
        throw SafetyViolationError::unresolvedPath(url);
    }
    const bool regularFileRequired = context_.kind == Case::personalFile
        || (context_.kind == Case::oldInstaller
            && FolderNames::decoded(location.name()).toLower().endsWith(QLatin1String(".dmg")));
    if (regularFileRequired && location.leafExists() && (!readable || !S_ISREG(st.st_mode)))
        throw blocked(url, "personal-directory-blocked");
    if (location.expectedOwnerUID() && location.leafExists()) {
        if (!readable)
            throw blocked(url, "unreadable-temp-entry");
        if (st.st_uid != *location.expectedOwnerUID())
            throw blocked(url, "temp-owner-mismatch");
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            throw blocked(url, "temp-non-file-type");
    }
    // A tool's dot-folder is a folder; a dotfile of the same name (~/.netrc, ~/.npmrc) is the
    // user's configuration, never a leftover.
    if (admitted.onlyAsToolDotFolder && location.leafExists() && (!readable || !S_ISDIR(st.st_mode)))
        throw blocked(url, "cli-leftover-scope");
    // An application's dot-folder is a folder; a dotfile or link of that name is the user's.
    if (admitted.onlyAsHomeFolder && location.leafExists() && (!readable || !S_ISDIR(st.st_mode)))
        throw blocked(url, "app-dotfile-scope");
    // An application's image is a file of the user's own that carries the AppImage header, or in
    // ~/bin and ~/.local/bin a program of the user's own (an ELF file or a "#!" script that may
    // run); a folder, a link, a script elsewhere, a text file named like an image or another user's
    // file named in its launcher is not the application.
    if (admitted.onlyAsAppImage && location.leafExists()
        && (!readable || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || !(isAppImageLeaf(location) || (rules_.isInHomeProgramFolder(url) && isProgramLeaf(location)))))
        throw blocked(url, "app-image-scope");
    // A Windows program's part is its folder or a file of the user's own, never a link out of the
    // prefix.
    if (admitted.onlyAsPrefixPart && location.leafExists()
        && (!readable || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) || st.st_uid != ::geteuid()))
        throw blocked(url, "prefix-part-scope");
    // A link to the application is a symbolic link of the user's; a file or folder of that name is
    // the user's own program.
    if (admitted.onlyAsProgramLink && location.leafExists()
        && (!readable || !S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()))
        throw blocked(url, "program-link-scope");
    // A launcher's icon is a file of the user's own; a folder or link of that name is not one.
    if (admitted.onlyAsLauncherIcon && location.leafExists()
        && (!readable || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()))
        throw blocked(url, "launcher-icon-scope");
    return location;
}
