/*
 * Produces one SSD health record by walking the NVMe controllers and asking each in turn until an
 * internal one answers. For each controller the binary log page is tried first and smartctl's JSON
 * report second, and both parsers fill the same fields with the same units and limits. The device
 * call, the process runner and the pause come in through the options, so the search and fallback
 * logic does not depend on live hardware. Failures along the way become an empty result that moves
 * the search to the next source or controller.
 */
#include "NimbraStatusKit/Readers/SsdHealthReader.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>

namespace {

// Stands for "too large to represent" as well as being the largest value, so conversions pass it
// on unchanged instead of calculating with it.
constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();
// One data unit is 1,000 blocks of 512 bytes.
constexpr std::uint64_t dataUnitBytes = 512'000;
// The opcode and the log id below share the value 2 but go to different places: command.opcode and
// the low bits of cdw10.
constexpr std::uint8_t getLogPage = 0x02;
constexpr std::uint32_t healthLog = 0x02;
constexpr std::uint32_t allNamespaces = 0xFFFF'FFFF;
// Total calls, not repeats: three attempts have at most two pauses between them, 40 ms in all.
constexpr int attempts = 3;
constexpr std::chrono::milliseconds retryPause{20};
constexpr std::chrono::seconds smartctlTimeLimit{5};
// smartctl's exit status: the command line was not understood, or the device could not be opened.
constexpr int smartctlUnusable = 0x3;

// Starts at the highest byte and shifts down to the lowest. Bytes 0x2C 0x01 give 1, then 1 * 256 +
// 44 = 300. The cast to unsigned char stops a byte of 0x80 or more from being sign-extended over
// the higher bits. The offset is not checked here, so the caller must have checked the page size,
// and width may be at most 8.
std::uint64_t littleEndian(const QByteArray& page, int offset, int width)
{
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(page[offset + i]);
    return value;
}

// A 128-bit counter: its low half, or the largest value when the high half is in use.
std::uint64_t counter128(const QByteArray& page, int offset)
{
    return littleEndian(page, offset + 8, 8) != 0 ? saturated : littleEndian(page, offset, 8);
}

// 2,000 units give 1,024,000,000 bytes. A saturated count stays saturated, and a product that does
// not fit 64 bits becomes saturated instead of wrapping round to a small number.
std::uint64_t bytesOfDataUnits(std::uint64_t units)
{
    std::uint64_t bytes = 0;
    return units == saturated || __builtin_mul_overflow(units, dataUnitBytes, &bytes) ? saturated : bytes;
}

// Whole degrees, so 300 K becomes 27. The limits 233 and 423 are -40 and 150 °C, and a reading of
// 0 K falls out as none.
std::optional<std::int64_t> celsiusOfKelvin(std::uint64_t kelvin)
{
    if (kelvin < 233 || kelvin > 423)
        return std::nullopt;
    return std::int64_t(kelvin) - 273;
}

// Blank text becomes none, so callers need not tell a missing name from an empty one.
std::optional<QString> trimmedText(std::optional<QString> text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

std::optional<QString> ssdAttribute(const FileURL& path)
{
    const auto text = KernelFiles::read(path, 4096);
    return text ? trimmedText(QString::fromUtf8(text->data(), qsizetype(text->size()))) : std::nullopt;
}

// Accepts "nvme0" and "nvme12" but not "nvme0n1". The length test is needed because all_of is true
// for an empty range, which would let a bare "nvme" through.
bool isControllerName(const std::string& name)
{
    return name.size() > 4 && name.starts_with("nvme")
        && std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A JSON number or digit string as an unsigned count; too large saturates, anything else is 0.
std::uint64_t jsonCount(const QJsonValue& value)
{
    if (value.isString()) {
        const QString text = value.toString();
        const auto parsed = KernelFiles::parseUnsigned(text.toStdString());
        // Separates the two ways a parse can fail: a run of digits that failed to parse is taken
        // as too large and saturates, while other text counts as 0.
        const bool allDigits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        return parsed ? *parsed : (allDigits ? saturated : 0);
    }
    if (!value.isDouble())
        return 0;
    // The integer path keeps counts above 2^53 exact where the JSON value holds an integer. The
    // default of -1 sends values that are not whole 64-bit integers on to the floating-point path,
    // together with negative ones.
    const qint64 integer = value.toInteger(-1);
    if (integer >= 0)
        return std::uint64_t(integer);
    const double number = value.toDouble();
    // The cut-off lies just below 2^64 (about 1.845e19), because converting a double outside the
    // target's range is undefined. A value of 2.7 becomes 2 and -3 becomes 0.
    return number >= 1.8e19 ? saturated : number > 0 ? std::uint64_t(number) : 0;
}

} // namespace

// Options built without this function have empty callables and no smartctl candidates. The reader
// accepts that: a source without its callable is skipped, and without a pause retries follow at
// once.
SsdHealthReader::Options SsdHealthReader::Options::live()
{
    Options options;
    options.logPage = &SsdHealthReader::readLogPageLive;
    options.runner = ProcessRunner::live();
    for (const char* path : {"/usr/sbin/smartctl", "/usr/local/sbin/smartctl", "/sbin/smartctl"})
        options.smartctlCandidates.push_back(FileURL::fromPath(QString::fromLatin1(path)));
    options.pause = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
    return options;
}

SsdHealthReader::SsdHealthReader(Options options) : options_(std::move(options)) {}

std::optional<SsdHealth> SsdHealthReader::read() const
{
    std::optional<SsdHealth> external;
    for (const Controller& controller : controllers()) {
        auto health = readController(controller);
        if (!health)
            continue;
        // An internal answer ends the search, so later controllers are not asked. With an external
        // drive at nvme0 and an internal one at nvme1, the result is nvme1.
        if (health->isInternal())
            return health;
        // Only the first external answer is kept, which makes the lowest-numbered external drive
        // the fallback.
        if (!external)
            external = std::move(health);
    }
    return external;
}

std::vector<SsdHealthReader::Controller> SsdHealthReader::controllers() const
{
    const FileURL root = options_.roots.sys.appendingNative("class/nvme");
    // A missing or unreadable folder is treated as an empty list, which makes read() return none.
    auto names = KernelFiles::list(root).value_or(std::vector<std::string>{});
    // Filtering comes before the sort and the file reads, so other entries cost nothing. It also
    // leaves plain ASCII names, which is why the Latin-1 conversion below loses nothing.
    std::erase_if(names, [](const std::string& name) { return !isControllerName(name); });
    std::sort(names.begin(), names.end(), KernelFiles::naturalLess);
    std::vector<Controller> found;
    for (const std::string& name : names) {
        const FileURL folder = root.appendingNative(name);
        const auto transport = ssdAttribute(folder.appendingNative("transport"));
        // Drives on a fabric, or on a PCIe link the kernel marks removable (Thunderbolt), are external.
        const bool removable = ssdAttribute(folder.appendingNative("device/removable")) == QStringLiteral("removable");
        // A missing transport attribute counts as PCIe, so such a drive is internal unless it is
        // marked removable. Model and firmware may be none here, and the smartctl report can then
        // supply them.
        found.push_back({QString::fromLatin1(name.data(), qsizetype(name.size())), ssdAttribute(folder.appendingNative("model")),
                         ssdAttribute(folder.appendingNative("firmware_rev")),
                         (!transport || *transport == QLatin1String("pcie")) && !removable});
    }
    return found;
}

// Falls through to smartctl both when the log page cannot be read and when it is too short to
// parse.
std::optional<SsdHealth> SsdHealthReader::readController(const Controller& controller) const
{
    const FileURL node = options_.roots.dev.appendingNative(controller.name.toStdString());
    if (const auto page = readSmartLog(node)) {
        if (auto health = parseSmartLog(*page, controller.model, controller.firmwareRevision, controller.isInternal))
            return health;
    }
    return askSmartctl(controller);
}

std::optional<QByteArray> SsdHealthReader::readSmartLog(const FileURL& deviceNode) const
{
    if (!options_.logPage)
        return std::nullopt;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // Errors such as EACCES end the loop at once, since asking again would not change them,
        // and the caller goes on to smartctl.
        const LogPageAttempt result = options_.logPage(deviceNode);
        if (result.bytes)
            return result.bytes;
        // Only a driver that is briefly out of resources is asked again.
        if (result.error != EAGAIN || attempt == attempts)
            break;
        if (options_.pause)
            options_.pause(retryPause);
    }
    return std::nullopt;
}

// Returns the first candidate, in list order, that has an absolute path and that this process may
// execute. It is looked up on each use, so a tool installed later is found.
std::optional<FileURL> SsdHealthReader::smartctl() const
{
    for (const FileURL& candidate : options_.smartctlCandidates) {
        if (candidate.isAbsolute() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::optional<SsdHealth> SsdHealthReader::askSmartctl(const Controller& controller) const
{
    const auto tool = smartctl();
    if (!tool || !options_.runner)
        return std::nullopt;
    ProcessRunOptions run;
    run.executableURL = *tool;
    run.arguments = {"--json", "--info", "--attributes",
                     options_.roots.dev.appendingNative(controller.name.toStdString()).native()};
    run.environment = ProcessEnvironment{{"LC_ALL", "C"}};
    run.timeout = smartctlTimeLimit;
    try {
        const ProcessOutput output = options_.runner(run, {});
        // The mask tests only the two lowest bits of the status. Exit code 4 gives 4 & 3 = 0 and
        // the report is still parsed, while 2 gives none.
        if (output.exitCode & smartctlUnusable)
            return std::nullopt;
        return parseSmartctlReport(output.stdoutText.toUtf8(), controller.model, controller.firmwareRevision,
                                   controller.isInternal);
    } catch (const std::exception&) {
        return std::nullopt; // not started, timed out or stopped: no record
    }
}

std::optional<SsdHealth> SsdHealthReader::parseSmartLog(const QByteArray& page, const std::optional<QString>& model,
                                                        const std::optional<QString>& firmwareRevision, bool isInternal)
{
    // The last counter read below starts at byte 176 and is 16 bytes wide, so it ends at 192. This
    // test is what keeps the offset reads inside the page, and reading a later field means raising
    // the minimum.
    if (page.size() < smartLogMinimumSize)
        return std::nullopt;
    SsdHealth::Fields fields;
    fields.model = trimmedText(model);
    fields.firmwareRevision = trimmedText(firmwareRevision);
    fields.isInternal = isInternal;
    fields.criticalWarning = std::uint8_t(page[0]);
    // The temperature is two bytes in kelvin at offset 1, not aligned, which is one reason the
    // page is read byte by byte and not through a struct.
    fields.temperatureCelsius = celsiusOfKelvin(littleEndian(page, 1, 2));
    fields.availableSparePercent = std::int64_t(littleEndian(page, 3, 1));
    fields.availableSpareThresholdPercent = std::int64_t(littleEndian(page, 4, 1));
    fields.percentageUsed = std::int64_t(littleEndian(page, 5, 1));
    // The 128-bit value is cut to 64 bits before it is multiplied, so saturation can come from
    // either step.
    fields.bytesRead = bytesOfDataUnits(counter128(page, 32));
    fields.bytesWritten = bytesOfDataUnits(counter128(page, 48));
    fields.powerCycles = counter128(page, 112);
    fields.powerOnHours = counter128(page, 128);
    fields.unsafeShutdowns = counter128(page, 144);
    fields.mediaErrors = counter128(page, 160);
    fields.errorLogEntries = counter128(page, 176);
    return SsdHealth(fields);
}

std::optional<SsdHealth> SsdHealthReader::parseSmartctlReport(const QByteArray& json, std::optional<QString> model,
                                                              std::optional<QString> firmwareRevision, bool isInternal)
{
    // Malformed or empty JSON yields an empty object, so it ends at the same test as a report
    // without the health log.
    const QJsonObject report = QJsonDocument::fromJson(json).object();
    const QJsonValue logValue = report.value(QStringLiteral("nvme_smart_health_information_log"));
    if (!logValue.isObject())
        return std::nullopt;
    const QJsonObject log = logValue.toObject();
    const auto count = [&](const char* key) { return jsonCount(log.value(QLatin1String(key))); };
    SsdHealth::Fields fields;
    // A given model wins over the report's. If the report has no model either, toString() gives an
    // empty string, which trimmedText turns into none.
    fields.model = trimmedText(model ? model : std::optional(report.value(QStringLiteral("model_name")).toString()));
    fields.firmwareRevision = trimmedText(
        firmwareRevision ? firmwareRevision : std::optional(report.value(QStringLiteral("firmware_version")).toString()));
    fields.isInternal = isInternal;
    // The limit is applied before the narrowing cast: 256 would otherwise wrap to 0 and read as no
    // warning.
    fields.criticalWarning = std::uint8_t(std::min<std::uint64_t>(count("critical_warning"), 0xFF));
    const QJsonValue celsius = log.value(QStringLiteral("temperature"));
    // The report gives Celsius, so it is rounded and moved to kelvin to share the range check of
    // the binary path: 36.6 becomes 37, then 310, then 37 again. The lower bound keeps the sum
    // from going negative before the unsigned cast.
    if (celsius.isDouble() && celsius.toDouble() > -273)
        fields.temperatureCelsius = celsiusOfKelvin(std::uint64_t(std::llround(celsius.toDouble()) + 273));
    // The log page holds these percentages in one byte each, so capping at 255 gives both sources
    // the same range.
    fields.availableSparePercent = std::int64_t(std::min<std::uint64_t>(count("available_spare"), 255));
    fields.availableSpareThresholdPercent = std::int64_t(std::min<std::uint64_t>(count("available_spare_threshold"), 255));
    fields.percentageUsed = std::int64_t(std::min<std::uint64_t>(count("percentage_used"), 255));
    fields.bytesRead = bytesOfDataUnits(count("data_units_read"));
    fields.bytesWritten = bytesOfDataUnits(count("data_units_written"));
    fields.powerCycles = count("power_cycles");
    fields.powerOnHours = count("power_on_hours");
    fields.unsafeShutdowns = count("unsafe_shutdowns");
    fields.mediaErrors = count("media_errors");
    fields.errorLogEntries = count("num_err_log_entries");
    return SsdHealth(fields);
}

SsdHealthReader::LogPageAttempt SsdHealthReader::readLogPageLive(const FileURL& deviceNode)
{
    // Read-only access is enough to issue the command. O_CLOEXEC keeps the descriptor out of
    // programs this process starts, such as smartctl.
    const OwnedDescriptor device(::open(deviceNode.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!device)
        return {std::nullopt, errno};
    struct stat info {};
    // The command is sent only to a character device, not to a regular file or directory of the
    // same name. ENODEV is not EAGAIN, so the caller does not retry.
    if (::fstat(device.get(), &info) != 0 || !S_ISCHR(info.st_mode))
        return {std::nullopt, ENODEV};
    // The kernel writes straight into this buffer through the address stored below, so the array
    // must not be resized or replaced before the ioctl returns.
    QByteArray page(logPageSize, '\0');
    nvme_admin_cmd command{};
    command.opcode = getLogPage;
    command.nsid = allNamespaces;
    command.addr = reinterpret_cast<std::uintptr_t>(page.data());
    // This length and the word count in cdw10 must agree: 512 bytes are 128 words, sent as 127,
    // which makes cdw10 0x007F0002.
    command.data_len = logPageSize;
    // The log page id, and the number of 4-byte words to transfer minus one.
    command.cdw10 = healthLog | ((std::uint32_t(logPageSize / 4) - 1) << 16);
    // A call interrupted by a signal is repeated here and does not use up one of the caller's
    // attempts.
    int status = 0;
    do {
        status = ::ioctl(device.get(), NVME_IOCTL_ADMIN_CMD, &command);
    } while (status < 0 && errno == EINTR);
    if (status < 0)
        return {std::nullopt, errno};
    // A positive status is the drive's own refusal of the command.
    if (status > 0)
        return {std::nullopt, EIO};
    return {page, 0};
}
