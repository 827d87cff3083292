/*
 * Translates tools to names and absolute paths; the name switch is the single source that the
 * reverse lookup searches and the default path is built from.
 */
#include "NimbraCore/Infrastructure/Processes/SIPTool.h"

QString rawValue(SIPTool tool)
{
    switch (tool) {
    case SIPTool::xcrun: return QStringLiteral("xcrun");
    case SIPTool::codesign: return QStringLiteral("codesign");
    case SIPTool::open: return QStringLiteral("open");
    case SIPTool::osascript: return QStringLiteral("osascript");
    case SIPTool::launchctl: return QStringLiteral("launchctl");
    case SIPTool::pkgutil: return QStringLiteral("pkgutil");
    }
    return {};
}

std::optional<SIPTool> sipToolFromRawValue(const QString& raw)
{
    // A tool absent from allCases would never be found by its name.
    for (SIPTool tool : SIPTools::allCases)
        if (rawValue(tool) == raw)
            return tool;
    return std::nullopt;
}

FileURL toolURL(SIPTool tool)
{
    switch (tool) {
    case SIPTool::launchctl: return FileURL::fromPath(QStringLiteral("/bin/launchctl"));
    case SIPTool::pkgutil: return FileURL::fromPath(QStringLiteral("/usr/sbin/pkgutil"));
    // The name doubles as the file name: codesign becomes "/usr/bin/codesign".
    default: return FileURL::fromPath(QStringLiteral("/usr/bin/") + rawValue(tool));
    }
}
