/*
 * Turns the helper's command line into one run of PrivilegedHelperBatch, or into a refusal with a
 * single reason on the error stream. run() goes from cheap to costly: argument shape, the invoking
 * user, the password database, the manifest's text, its syntax, its package names. Each step uses
 * what the one before established, and the first failure returns refusedStatus before the batch
 * exists, so a refused run has changed nothing. Everything outside the process comes through
 * Environment, which live() fills for real use.
 */
#include "NimbraPrivilegedHelper/PrivilegedRemovalHelper.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedRunFolder.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"
#include "NimbraPrivilegedHelper/PrivilegedHelperBatch.h"
#include "NimbraPrivilegedHelper/PrivilegedManifestReader.h"

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <variant>

namespace {

struct Arguments {
    std::uint32_t uid = 0;
    FileURL manifest;
    std::string sha256;
};

constexpr const char* usage = "Usage: korvane-privileged-helper --uid <user id> --manifest <path> --sha256 <digest>";

std::optional<std::uint32_t> parseUID(std::string_view text)
{
    // Ten characters are enough for the largest 32-bit number: "4294967294" passes, "4294967295"
    // is the "no user" value and is refused, and "+1000" fails on its sign.
    const auto value = KernelFiles::parseUnsigned(text);
    // Only digits: no sign, no blank; (uid_t)-1 means "no user".
    if (!value || text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos
        || *value >= 0xFFFFFFFFu)
        return std::nullopt;
    return std::uint32_t(*value);
}

bool isDigest(std::string_view text)
{
    // Lower-case hexadecimal only: the same digest written with capitals is refused, not
    // converted.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::variant<Arguments, std::string> parseArguments(const std::vector<std::string>& arguments)
{
    std::optional<std::uint32_t> uid;
    std::optional<std::string> manifest;
    std::optional<std::string> sha256;
    // Six arguments make three pairs. Since a repeated or unknown name ends in the usage text
    // below, a loop that finishes has filled all three optionals, which the dereferences at the
    // end rely on. The pairs may come in any order.
    if (arguments.size() != 6)
        return std::string(usage);
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        const std::string& value = arguments[i + 1];
        if (name == "--uid" && !uid && parseUID(value))
            uid = parseUID(value);
        else if (name == "--manifest" && !manifest && !value.empty() && value.front() == '/')
            manifest = value;
        else if (name == "--sha256" && !sha256 && isDigest(value))
            sha256 = value;
        else
            return std::string(usage);
    }
    return Arguments{*uid, FileURL::fromNative(*manifest), *sha256};
}

std::optional<std::string> passwordName(std::uint32_t uid)
{
    // sysconf answers -1 when the system names no limit, hence the fallback size. An entry too
    // large for the buffer makes getpwuid_r fail, which counts as no user.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(suggested > 0 ? suggested : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result when there is no such user, so both are tested. A
    // name starting with '-' is refused because a command given it as an argument could read it as
    // an option.
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name
        || found->pw_name[0] == '\0' || found->pw_name[0] == '-')
        return std::nullopt;
    return std::string(found->pw_name);
}

// The user side's request to start no package manager any more: a cancel file in the folder the
// manifest was read from. The folder is reached from "/" as the manifest was, without following a
// link on the way, and held open, so that a link the user puts on its way or in its place later
// never has the helper look anywhere else.
std::function<bool()> cancelRequest(const FileURL& manifest)
{
    // The last piece is the manifest itself: for "/a/b/plan" the walk opens "/a/b".
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(manifest);
    ValidatedPathWalker::FolderWalk walk = ValidatedPathWalker::openFolders(pieces, pieces.empty() ? 0 : pieces.size() - 1);
    // Shared, so that every copy of the returned function looks through the same open folder. When
    // the walk failed the descriptor stays empty and the function answers false each time.
    const auto folder = std::make_shared<OwnedDescriptor>(walk.error == 0 ? std::move(walk.folder) : OwnedDescriptor());
    return [folder] {
        struct stat st {};
        // The name alone counts, whatever stands there: even a link to nothing is a request. A
        // failed look counts as no request.
        return *folder && ::fstatat(folder->get(), PrivilegedRunFolder::cancelName, &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
}

std::optional<std::uint32_t> pkexecUID()
{
    const char* value = std::getenv("PKEXEC_UID");
    return value ? parseUID(value) : std::nullopt;
}

} // namespace

PrivilegedRemovalHelper::Environment PrivilegedRemovalHelper::Environment::live()
{
    const FileURL root = FileURL::fromNative("/");
    // The values are matched to Environment's fields by position, so a field added or moved there
    // must be followed here. packageManagerWait is left out and keeps its default.
    return {root,
            ProcessRunner::live(),
            pkexecUID(),
            passwordName,
            std::uint32_t(::geteuid()),
            [database = PlatformLocations::dpkgDatabase(root)] { return DpkgLock::holder(database); },
            [](std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); }};
}

PrivilegedRemovalHelper::PrivilegedRemovalHelper(Environment environment) : environment_(std::move(environment)) {}

int PrivilegedRemovalHelper::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const
{
    const auto parsed = parseArguments(arguments);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        err << *problem << '\n';
        return refusedStatus;
    }
    const Arguments& given = std::get<Arguments>(parsed);
    // Compared only when the environment names an invoking user: 1000 asked and 1001 given is
    // refused.
    if (environment_.invokingUID && *environment_.invokingUID != given.uid) {
        err << "The user id differs from the user who asked for approval.\n";
        return refusedStatus;
    }
    const auto userName = environment_.userName(given.uid);
    if (!userName) {
        err << "There is no user with this id.\n";
        return refusedStatus;
    }
    // The text returned here is what gets parsed below; run() does not open the path for reading
    // again.
    const auto text = PrivilegedManifestReader::read(given.manifest, given.uid, given.sha256);
    if (const auto* problem = std::get_if<QString>(&text)) {
        err << problem->toStdString() << '\n';
        return refusedStatus;
    }
    const auto manifest = PrivilegedUninstallManifest::parse(std::get<std::string>(text));
    if (!manifest) {
        err << "The manifest is not valid.\n";
        return refusedStatus;
    }
    // A name that is no package name is never handed to a package tool, and the plan it belongs to
    // was not written by the user side as it writes plans: nothing of it is done.
    if (const auto name = manifest->invalidPackageName()) {
        err << PrivilegedUninstallManifest::invalidPackageNameMessage(*name) << '\n';
        return refusedStatus;
    }
    // The batch answers each removal on `out`, so a removal that failed still leaves the exit
    // status at 0.
    PrivilegedHelperBatch(environment_, given.uid, *userName, out, cancelRequest(given.manifest)).run(*manifest);
    return 0;
}
