#pragma once

#include <optional>
#include <vector>

#include <sys/stat.h>

// When the files of one installation arrived, as their inodes tell: an archive's extractor or an
// installer writes every file of it in one run, so their change times (when each file arrived,
// which no tool sets) lie close together, and gives each the time its archive holds or the time
// of the run as its modification time. A file the user wrote there later changed later; one the
// user moved or copied in arrived later whatever modification time it kept.
//
// The run is told by the files known to be the installation's (its anchors): most of them arrived
// in it, one after another (never minutes apart), while a file the application or its updater
// rewrote since arrived apart from them. A file is of the same extraction where it arrived within
// the run (from the first to the last of those anchors, ten seconds either side) and was not
// modified after the newest of them. Where no run holds most anchors, nothing is of it. Pure; any
// thread.
class ExtractionTimes {
public:
    // From the status of files known to be the installation's (its program, what its own evidence
    // names); none where there are none or no run holds most of them.
    [[nodiscard]] static std::optional<ExtractionTimes> of(const std::vector<struct stat>& anchors);

    [[nodiscard]] bool holds(const struct stat& st) const;

private:
    struct timespec firstArrival_ {};
    struct timespec lastArrival_ {};
    struct timespec newestModification_ {};
};
