#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <exception>
#include <string>

// The text of changedSinceScan, the whole of it.
inline constexpr const char* changedSinceScanText = "Changed since the scan; scan again to review it.";

// The error by which the safety policy refuses a path. Deletion rules return it as a value; only
// the guard and the guarded removal throw it. Its description is the one text the user sees, as a
// skipped outcome's message.
class SafetyViolationError : public std::exception {
public:
    enum class Case {
        symlinkRejected,
        outsideAllowedRoots,
        protectedSystemPath,
        blocklistedSegment,
        activeProcessLock,
        unresolvedPath,
        // The path names another entry than the one the scan found there.
        changedSinceScan,
    };

    static SafetyViolationError symlinkRejected(FileURL url) { return {Case::symlinkRejected, std::move(url), {}}; }
    static SafetyViolationError outsideAllowedRoots(FileURL url) { return {Case::outsideAllowedRoots, std::move(url), {}}; }
    static SafetyViolationError protectedSystemPath(FileURL url) { return {Case::protectedSystemPath, std::move(url), {}}; }
    static SafetyViolationError blocklistedSegment(FileURL url, QString rule) { return {Case::blocklistedSegment, std::move(url), std::move(rule)}; }
    static SafetyViolationError activeProcessLock(FileURL url, QString executable) { return {Case::activeProcessLock, std::move(url), std::move(executable)}; }
    static SafetyViolationError unresolvedPath(FileURL url) { return {Case::unresolvedPath, std::move(url), {}}; }
    static SafetyViolationError changedSinceScan(FileURL url) { return {Case::changedSinceScan, std::move(url), {}}; }

    [[nodiscard]] Case kind() const noexcept { return case_; }
    [[nodiscard]] const FileURL& url() const noexcept { return url_; }
    // The rule code of blocklistedSegment (never in the description: a code means nothing to the
    // user) or the executable of activeProcessLock; empty otherwise.
    [[nodiscard]] const QString& detail() const noexcept { return detail_; }
    [[nodiscard]] QString errorDescription() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    SafetyViolationError(Case c, FileURL url, QString detail);

    Case case_;
    FileURL url_;
    QString detail_;
    std::string what_;
};
