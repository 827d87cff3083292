// The monitor's readers of kernel files and tool output, fed a few thousand mutations of real
// samples: none may crash or let an exception escape.
#include "TestSupport/InputMutator.h"

#include "NimbraStatusKit/Readers/DiskIOReader.h"
#include "NimbraStatusKit/Readers/SsdHealthReader.h"

#include <gtest/gtest.h>

TEST(HostileReaderInput, DiskStatsAndDriveHealthReports)
{
    const QByteArray diskstats = "   8       0 sda 4000 12 120000 900 3000 40 96000 1200 0 1500 2100 0 0 0 0 10 30\n"
                                 "   8       1 sda1 3900 12 119000 890 2990 40 95000 1190 0 1490 2080 0 0 0 0\n"
                                 " 104 0 cciss/c0d0 5 0 10 0 6 0 20 0 0 0 0\n";
    const QByteArray report = R"({"smartctl": {"exit_status": 0}, "model_name": "Model", "firmware_version": "FW1",
        "nvme_smart_health_information_log": {"critical_warning": 2, "temperature": 41, "available_spare": 100,
        "available_spare_threshold": 10, "percentage_used": 81, "data_units_read": 1000,
        "data_units_written": "36028797018964", "power_cycles": 12, "power_on_hours": 3000, "unsafe_shutdowns": 4,
        "media_errors": 0, "num_err_log_entries": 7}})";
    QByteArray page(512, '\0');
    page[1] = char(0x3b);
    page[2] = char(0x01);
    page[5] = char(81);
    feedMutations({diskstats, report, page}, 3000, [](const QByteArray& text) {
        (void)DiskIOReader::parse(std::string_view(text.constData(), std::size_t(text.size())));
        (void)SsdHealthReader::parseSmartctlReport(text, std::nullopt, std::nullopt, true);
        (void)SsdHealthReader::parseSmartLog(text, QStringLiteral("Model"), std::nullopt, true);
    });
}
