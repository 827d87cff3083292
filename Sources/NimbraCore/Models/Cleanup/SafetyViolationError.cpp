#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"

SafetyViolationError::SafetyViolationError(Case c, FileURL url, QString detail)
    : case_(c), url_(std::move(url)), detail_(std::move(detail))
{
    what_ = errorDescription().toStdString();
}

QString SafetyViolationError::errorDescription() const
{
    const QString path = url_.path();
    switch (case_) {
    case Case::symlinkRejected: return QStringLiteral("Refusing symlink in path: ") + path;
    case Case::outsideAllowedRoots: return QStringLiteral("Path is outside the allowed roots: ") + path;
    case Case::protectedSystemPath: return QStringLiteral("Protected system path: ") + path;
    // The rule's code is for the tests and the logs' readers; the user reads why, in a sentence.
    case Case::blocklistedSegment:
        if (detail_.startsWith(QLatin1String("unreadable-")))
            return QStringLiteral("Cannot be checked, as its path cannot be read: ") + path;
        return QStringLiteral("Kept by the safety rules: ") + path;
    case Case::activeProcessLock:
        return QStringLiteral("In use by a running process (") + detail_ + QStringLiteral("): ") + path;
    case Case::unresolvedPath:
        return QStringLiteral("Path cannot be verified (dot component or missing parent): ") + path;
    // Said of the item the outcome already names, so the path is not repeated.
    case Case::changedSinceScan: return QString::fromLatin1(changedSinceScanText);
    }
    return path;
}
