/*
 * Supplies the parts of a brew cleanup: finding the executable, running it, and reading how much a
 * dry run expects to free. liveResolver() and liveRunner() return function objects, so callers can
 * put others in their place. The dry run and the real cleanup differ only in --dry-run, which
 * keeps the estimate about the same work. parseDryRunBytes() takes the dry run's text and converts
 * its size through scaledBytes().
 */
#include "NimbraCore/Scanners/Developer/PackageManagers/HomebrewCleanupSupport.h"

#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace {

// Keys are lower case because scaledBytes() lowers the unit before the lookup; a new unit must be
// added here and to the pattern in parseDryRunBytes().
const QHash<QString, double>& unitFactors()
{
    static const QHash<QString, double> factors = {
        {QStringLiteral("b"), 1.0},
        {QStringLiteral("kb"), 1e3},
        {QStringLiteral("kib"), 1024.0},
        {QStringLiteral("mb"), 1e6},
        {QStringLiteral("mib"), 1048576.0},
        {QStringLiteral("gb"), 1e9},
        {QStringLiteral("gib"), 1073741824.0},
        {QStringLiteral("tb"), 1e12},
        {QStringLiteral("tib"), 1099511627776.0},
    };
    return factors;
}

// Nearest whole byte, halves away from zero; none outside the signed 64-bit range.
std::optional<std::int64_t> scaledBytes(double value, const QString& unit)
{
    // A unit missing from the table would count as bytes. For example, 1.5 and "KiB" give 1536,
    // while 1.5 and "KB" give 1500.
    const double product = std::round(value * unitFactors().value(unit.toLower(), 1.0));
    // The upper bound is exclusive because 2^63 does not fit the type, while -2^63 does.
    if (!std::isfinite(product) || product >= 9223372036854775808.0 || product < -9223372036854775808.0)
        return std::nullopt;
    return std::int64_t(product);
}

} // namespace

namespace HomebrewCleanupSupport {

const QStringList& dryRunArguments()
{
    static const QStringList arguments = {QStringLiteral("cleanup"), QStringLiteral("--prune=all"),
                                          QStringLiteral("--dry-run")};
    return arguments;
}

const QStringList& cleanupArguments()
{
    static const QStringList arguments = {QStringLiteral("cleanup"), QStringLiteral("--prune=all")};
    return arguments;
}

const ProcessEnvironment& environment()
{
    static const ProcessEnvironment values = {{"HOMEBREW_NO_AUTO_UPDATE", "1"}, {"HOMEBREW_NO_ENV_HINTS", "1"}};
    return values;
}

Resolver liveResolver()
{
    return []() -> std::optional<FileURL> {
        // The fixed places come first, so a usual installation is found without waiting for the
        // login shell. A path that fails the trust check is skipped, not reported.
        for (const char* fixed : {"/opt/homebrew/bin/brew", "/usr/local/bin/brew"}) {
            const FileURL url = FileURL::fromNative(fixed);
            if (LoginShellPathResolver::isTrustedExecutable(url))
                return url;
        }
        if (auto found = LoginShellPathResolver::shared().resolveCLI(QStringLiteral("brew")))
            return found;
        // A Linux install whose prefix the login shell does not put on its PATH.
        for (const FileURL& prefix : BasePlaceRule::livePlaces(FileURL::fromPath(QDir::homePath())).homebrewPrefixes()) {
            const FileURL url = prefix.appendingNative("bin/brew");
            if (LoginShellPathResolver::isTrustedExecutable(url))
                return url;
        }
        return std::nullopt;
    };
}

Runner liveRunner(ProcessRunFunction run)
{
    if (!run)
        run = ProcessRunner::live();
    // The returned function owns its copy of run, so it may outlive this call. Options are built
    // afresh on each run, so runs share no state through them.
    return [run = std::move(run)](const FileURL& executable, const QStringList& arguments,
                                  std::chrono::duration<double> timeout, std::stop_token stop) {
        ProcessRunOptions options;
        options.executableURL = executable;
        options.arguments = ProcessRunner::nativeArguments(arguments);
        options.environment = environment();
        // An application started from the desktop often has a shorter PATH than the user's shell,
        // and brew starts other tools by name.
        options.injectLoginPath = true;
        options.timeout = timeout;
        return run(options, std::move(stop));
    };
}

std::optional<std::int64_t> parseDryRunBytes(const QString& output)
{
    // The word boundary stops "5 Bytes" from being read as 5 B. A number with a thousands
    // separator, such as "1,200 MB", does not match.
    static const QRegularExpression pattern(
        QStringLiteral(R"(would free approximately\s+([0-9]+(?:\.[0-9]+)?)\s*(B|KB|MB|GB|TB|KiB|MiB|GiB|TiB)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return scaledBytes(value, match.captured(2));
}

} // namespace HomebrewCleanupSupport
