#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

// Why ProcessRunner::run produced no output. waitFailed means the child was started but its end
// could not be observed (someone else reaped it): its exit status is unknown, so the run is a
// failure rather than a success with status 0.
class ProcessRunnerError : public std::exception {
public:
    enum class Case { spawnFailed, timedOut, waitFailed };

    static ProcessRunnerError spawnFailed(QString path, std::int32_t errorCode)
    {
        return {Case::spawnFailed, std::move(path), errorCode, 0};
    }
    static ProcessRunnerError timedOut(QString path, double seconds) { return {Case::timedOut, std::move(path), 0, seconds}; }
    static ProcessRunnerError waitFailed(QString path, std::int32_t errorCode)
    {
        return {Case::waitFailed, std::move(path), errorCode, 0};
    }

    [[nodiscard]] Case kind() const noexcept { return case_; }
    [[nodiscard]] const QString& path() const noexcept { return path_; }
    // The platform error code of spawnFailed and waitFailed; 0 for timedOut.
    [[nodiscard]] std::int32_t errorCode() const noexcept { return errorCode_; }
    // The time limit of timedOut; 0 otherwise.
    [[nodiscard]] double seconds() const noexcept { return seconds_; }
    [[nodiscard]] QString errorDescription() const;
    const char* what() const noexcept override { return what_.c_str(); }

    // The shortest decimal that reads back as the same double, whole numbers with ".0" (5 -> "5.0").
    static QString formatSeconds(double seconds);

private:
    ProcessRunnerError(Case c, QString path, std::int32_t errorCode, double seconds);

    Case case_;
    QString path_;
    std::int32_t errorCode_;
    double seconds_;
    std::string what_;
};
