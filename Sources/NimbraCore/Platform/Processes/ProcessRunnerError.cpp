/*
 * Builds the message of a failed run from its kind, path and either error code or time limit. The
 * constructor fills the fields first and then composes the text once, so that what() can return a
 * stored string without allocating.
 */
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"

#include "NimbraCore/Platform/Files/Errors/SystemErrorText.h"

#include <charconv>
#include <cmath>
#include <cstring>

ProcessRunnerError::ProcessRunnerError(Case c, QString path, std::int32_t errorCode, double seconds)
    : case_(c), path_(std::move(path)), errorCode_(errorCode), seconds_(seconds)
{
    what_ = errorDescription().toStdString();
}

QString ProcessRunnerError::formatSeconds(double seconds)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    std::string text(buffer, result.ptr);
    // 5 is written as "5" and becomes "5.0", while "0.5" and "1e+30" already show they are not
    // plain integers. Infinity and NaN stay without a suffix.
    if (std::isfinite(seconds) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return QString::fromStdString(text);
}

QString ProcessRunnerError::errorDescription() const
{
    switch (case_) {
    case Case::spawnFailed:
        return QStringLiteral("Cannot start ") + path_ + QStringLiteral(": ") + SystemErrorText::describe(errorCode_);
    case Case::timedOut:
        return path_ + QStringLiteral(" timed out after ") + formatSeconds(seconds_) + QStringLiteral("s");
    case Case::waitFailed:
        return QStringLiteral("Cannot observe the end of ") + path_ + QStringLiteral(": ")
            + SystemErrorText::describe(errorCode_);
    }
    return path_;
}
