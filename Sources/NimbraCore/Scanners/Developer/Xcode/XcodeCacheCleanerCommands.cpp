// The simulator tool's six commands as the Xcode cleaner runs them.
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"

#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"

#include <QRegularExpression>

#include <cerrno>

namespace {

// The label failures of the tool are reported under, whatever xcrun was found.
const QString& toolLabel()
{
    // A function-local static is built once and lives until the program ends, so the returned
    // reference stays valid.
    static const QString label = QStringLiteral("xcrun simctl");
    return label;
}

// The listing's bytes; the empty listing, without running anything, when the tool is missing.
QByteArray listing(const SimulatorTool& tool, const QStringList& arguments, std::chrono::seconds timeout,
                   const QString& failureLabel, const char* emptyListing, std::stop_token stop)
{
    // A missing tool is not an error here: the caller's empty listing has the shape its parser
    // expects, so the scan finds no devices or runtimes instead of warning.
    const auto xcrun = tool.locate();
    if (!xcrun)
        return QByteArray(emptyListing);
    const ProcessOutput output = tool.run(*xcrun, arguments, timeout, std::move(stop));
    // Output of a failed run is dropped even if it looks complete. During a scan readListing
    // catches the exception and turns its text into the reported problem.
    if (output.exitCode != 0)
        throw ProcessRunnerError::spawnFailed(failureLabel, output.exitCode);
    return output.stdoutText.toUtf8();
}

// Actions, unlike listings, cannot go on without the tool, because an empty answer would look like
// work done. The caller picks the error number the exception carries.
FileURL requiredTool(const SimulatorTool& tool, int missingError)
{
    const auto xcrun = tool.locate();
    if (!xcrun)
        throw ProcessRunnerError::spawnFailed(toolLabel(), missingError);
    return *xcrun;
}

} // namespace

// Accepts exactly 36 characters: 32 hexadecimal digits in either case and four hyphens. Words that
// simctl itself understands as targets, such as "all" or "booted", therefore fail, and an action
// can only ever name one device or runtime.
bool XcodeCacheCleaner::isValidRuntimeIdentifier(const QString& text)
{
    // anchoredPattern: "$" alone would also accept a final line break.
    static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    return uuid.match(text).hasMatch();
}

const QStringList& XcodeCacheCleaner::simctlListArguments()
{
    // The -j asks for JSON, which the parsers need.
    static const QStringList arguments{"simctl", "list", "devices", "unavailable", "-j"};
    return arguments;
}

const QStringList& XcodeCacheCleaner::simctlAvailableListArguments()
{
    static const QStringList arguments{"simctl", "list", "devices", "available", "-j"};
    return arguments;
}

const QStringList& XcodeCacheCleaner::simctlRuntimeListArguments()
{
    static const QStringList arguments{"simctl", "runtime", "list", "-j"};
    return arguments;
}

QStringList XcodeCacheCleaner::simctlDeleteArguments(const QString& udid)
{
    // The argument builders do not check the identifier; the run functions below do so before
    // calling them.
    return {QStringLiteral("simctl"), QStringLiteral("delete"), udid};
}

QStringList XcodeCacheCleaner::simctlEraseArguments(const QString& udid)
{
    return {QStringLiteral("simctl"), QStringLiteral("erase"), udid};
}

QStringList XcodeCacheCleaner::simctlRuntimeDeleteArguments(const QString& identifier)
{
    return {QStringLiteral("simctl"), QStringLiteral("runtime"), QStringLiteral("delete"), identifier};
}

QByteArray XcodeCacheCleaner::runSimctlList(const SimulatorTool& tool, std::stop_token stop)
{
    return listing(tool, simctlListArguments(), unavailableListTimeout, toolLabel(), R"({"devices":{}})",
                   std::move(stop));
}

QByteArray XcodeCacheCleaner::runSimctlAvailableList(const SimulatorTool& tool, std::stop_token stop)
{
    // A longer label than the plain tool name lets an error message tell which listing failed.
    return listing(tool, simctlAvailableListArguments(), availableListTimeout,
                   QStringLiteral("xcrun simctl list devices available"), R"({"devices":{}})", std::move(stop));
}

QByteArray XcodeCacheCleaner::runSimctlRuntimeList(const SimulatorTool& tool, std::stop_token stop)
{
    // The runtime listing has no "devices" object around its entries, so its empty form is a bare
    // object.
    return listing(tool, simctlRuntimeListArguments(), runtimeListTimeout, QStringLiteral("xcrun simctl runtime list"),
                   "{}", std::move(stop));
}

ProcessOutput XcodeCacheCleaner::runSimctlDeleteDevice(const SimulatorTool& tool, const QString& udid,
                                                       std::stop_token stop)
{
    // Checked before the tool is looked up, so a malformed udid is refused whether or not xcrun
    // exists.
    if (!isValidRuntimeIdentifier(udid))
        throw ProcessRunnerError::spawnFailed(toolLabel(), EINVAL);
    const FileURL xcrun = requiredTool(tool, EINVAL);
    // The exit status is not examined here; a failed deletion comes back as ordinary output, and
    // the caller must read exitCode.
    return tool.run(xcrun, simctlDeleteArguments(udid), deviceDeleteTimeout, std::move(stop));
}

ProcessOutput XcodeCacheCleaner::runSimctlEraseDevice(const SimulatorTool& tool, const QString& udid,
                                                      std::stop_token stop)
{
    // The lookup comes first, so without xcrun even a malformed udid is reported as ENOENT and not
    // as a safety violation.
    const FileURL xcrun = requiredTool(tool, ENOENT);
    // The path in the error is a fixed place for the message, not the folder of the device asked
    // for.
    if (!isValidRuntimeIdentifier(udid))
        throw SafetyViolationError::blocklistedSegment(FileURL::fromPath(QStringLiteral("/Library/Developer/CoreSimulator")),
                                                       QStringLiteral("invalid-simulator-udid"));
    return tool.run(xcrun, simctlEraseArguments(udid), deviceEraseTimeout, std::move(stop));
}

ProcessOutput XcodeCacheCleaner::runSimctlRuntimeDelete(const SimulatorTool& tool, const QString& identifier,
                                                        std::stop_token stop)
{
    const FileURL xcrun = requiredTool(tool, ENOENT);
    if (!isValidRuntimeIdentifier(identifier))
        throw SafetyViolationError::blocklistedSegment(FileURL::fromPath(QStringLiteral("/System/Library/AssetsV2")),
                                                       QStringLiteral("invalid-runtime-identifier"));
    // Runtime deletion gets the longest limit, 180 seconds against 120 for an erase and 60 for a
    // device deletion.
    return tool.run(xcrun, simctlRuntimeDeleteArguments(identifier), runtimeDeleteTimeout, std::move(stop));
}
