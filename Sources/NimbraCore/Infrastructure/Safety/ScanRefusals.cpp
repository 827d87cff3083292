/*
 * Turns the guard's verdict, given by returning or throwing, into an optional text: a normal
 * return becomes none, a throw becomes the skip message with its reason.
 */
#include "NimbraCore/Infrastructure/Safety/ScanRefusals.h"

#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"

#include <exception>

namespace ScanRefusals {

std::optional<QString> scanRefusal(const SafetyPolicyGuard& guard, const FileURL& url,
                                   ValidatedPathWalker::FolderChain* folders)
{
    const auto skippedWith = [&url](const QString& reason) {
        return QStringLiteral("Skipped %1: %2").arg(url.path(), reason);
    };
    try {
        if (folders)
            guard.validateDeletionTarget(url, *folders);
        else
            guard.validateDeletionTarget(url);
    } catch (const SafetyViolationError& refusal) {
        return skippedWith(refusal.errorDescription());
    } catch (const std::exception& error) {
        // Other standard exceptions count as refusals too, so an entry whose judgement failed is
        // left out.
        return skippedWith(QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

} // namespace ScanRefusals
