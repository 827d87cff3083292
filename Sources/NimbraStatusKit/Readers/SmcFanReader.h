#pragma once

#include "NimbraCore/Models/Hardware/FanStatus.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QList>
#include <QString>

// The fans that the board's monitoring chips and the laptop's embedded controller report through
// class/hwmon (fanN_input, with fanN_min and fanN_max where the driver has them). Fans are
// numbered from 0 in the order of the chips and their inputs, and at most the first 8 are read; a
// fan whose speed cannot be read is left out and keeps its number free. Stateless: each read
// looks the fans up again; any thread. No fans or no permission give an empty list.
class SmcFanReader {
public:
    static constexpr int maximumFans = 8;

    explicit SmcFanReader(FileURL sysRoot = FileURL::fromPath(QStringLiteral("/sys")));

    [[nodiscard]] QList<FanStatus> read() const;

private:
    FileURL sysRoot_;
};
