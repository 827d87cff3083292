/*
 * Lists sysfs folders to find temperature inputs and fans, and composes a display name for each
 * temperature input. chips() gathers the named chips with their numbered attributes.
 * temperatureSensors() turns these into sensors first, then hands the complete set of chip names
 * to appendZones(), which needs it to leave out zones already shown; fanSensors() walks the same
 * chips. Only names, labels and types are read here: the measured values are returned as paths for
 * the caller to read.
 */
#include "NimbraStatusKit/Readers/HwmonCatalog.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <string>

namespace {

struct ChipKind {
    const char* chip;
    const char* prefix;
};

// Chips whose readings belong to one component, by the name their driver gives them.
constexpr std::array<ChipKind, 12> chipKinds = {{
    {"coretemp", "CPU"}, {"k10temp", "CPU"}, {"zenpower", "CPU"}, {"cpu_thermal", "CPU"},
    {"via_cputemp", "CPU"}, {"amdgpu", "GPU"}, {"radeon", "GPU"}, {"nouveau", "GPU"},
    {"i915", "GPU"}, {"xe", "GPU"}, {"gpu_thermal", "GPU"}, {"nvme", "SSD"},
}};

// Table names must match exactly, while the battery test takes any name that starts with "BAT" in
// any case. An unknown name comes back unchanged, which zoneName() relies on to see that no kind
// was found.
QString prefixFor(const QString& chipName)
{
    for (const ChipKind& kind : chipKinds) {
        if (chipName == QLatin1String(kind.chip))
            return QString::fromLatin1(kind.prefix);
    }
    // The ACPI battery registers its chip as BAT0, BAT1, ...
    if (chipName.startsWith(QLatin1String("BAT"), Qt::CaseInsensitive) || chipName == QLatin1String("battery"))
        return QStringLiteral("Battery");
    return chipName;
}

// One hwmon folder as chips() finds it. The maps are sorted by input number, so temp2 comes before
// temp10 in the resulting lists.
struct Chip {
    FileURL folder;
    QString name;
    // Position among the chips of the same name, counted from 1; it becomes part of the sensor's
    // name from 2 on.
    int ordinal = 1;
    // Input number to the attribute names present (temp1_input, temp1_label, ...).
    std::map<int, QSet<QString>> temps;
    std::map<int, QSet<QString>> fans;
};

// "temp12_input" gives (12, "input") for the prefix "temp".
std::optional<std::pair<int, QString>> hwmonAttribute(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix))
        return std::nullopt;
    name.remove_prefix(prefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // from_chars accepts a minus sign, hence the test for negative numbers. A name without digits
    // after the prefix, such as "temp_x", is refused.
    if (error != std::errc() || end == name.data() || *end != '_' || number < 0)
        return std::nullopt;
    // Everything after the first underscore belongs to the attribute: "temp1_crit_alarm" gives
    // "crit_alarm".
    const std::string_view rest(end + 1, std::size_t(name.data() + name.size() - end - 1));
    return std::pair(number, QString::fromLatin1(rest.data(), qsizetype(rest.size())));
}

std::vector<std::string> sortedNames(const FileURL& folder, std::string_view prefix)
{
    std::vector<std::string> names;
    for (std::string& name : KernelFiles::list(folder).value_or(std::vector<std::string>{})) {
        if (name.starts_with(prefix))
            names.push_back(std::move(name));
    }
    // Natural order puts hwmon2 before hwmon10, so the ordinals given out in chips() follow the
    // folder numbers.
    std::sort(names.begin(), names.end(), KernelFiles::naturalLess);
    return names;
}

// An unreadable file and an empty line both give an empty string, which the callers treat as
// absent.
QString readText(const FileURL& path)
{
    const auto line = KernelFiles::readLine(path);
    return line ? QString::fromUtf8(line->data(), qsizetype(line->size())) : QString();
}

std::vector<Chip> chips(const FileURL& sysRoot)
{
    const FileURL root = sysRoot.appendingNative("class/hwmon");
    std::vector<Chip> found;
    QHash<QString, int> seen;
    for (const std::string& entry : sortedNames(root, "hwmon")) {
        Chip chip;
        chip.folder = root.appendingNative(entry);
        chip.name = readText(chip.folder.appendingNative("name"));
        // Skipped before the count below, so a chip without a name uses up no ordinal.
        if (chip.name.isEmpty())
            continue;
        // A new name starts at 0 in the hash, so two chips called "nvme" get 1 and 2.
        chip.ordinal = ++seen[chip.name];
        for (const std::string& name : KernelFiles::list(chip.folder).value_or(std::vector<std::string>{})) {
            if (const auto temp = hwmonAttribute(name, "temp"))
                chip.temps[temp->first].insert(temp->second);
            else if (const auto fan = hwmonAttribute(name, "fan"))
                chip.fans[fan->first].insert(fan->second);
        }
        found.push_back(std::move(chip));
    }
    return found;
}

FileURL inputFile(const FileURL& folder, const char* kind, int number, const char* suffix)
{
    return folder.appendingNative(std::string(kind) + std::to_string(number) + "_" + suffix);
}

void appendChipTemperatures(const Chip& chip, std::vector<HwmonCatalog::TemperatureSensor>& sensors)
{
    // Counts only the numbers that have an input file, since this decides whether unlabelled
    // sensors need a number. A chip with temp1_input and a lone temp2_label counts as one.
    const auto withInput = std::count_if(chip.temps.begin(), chip.temps.end(),
                                         [](const auto& entry) { return entry.second.contains(QStringLiteral("input")); });
    for (const auto& [number, attributes] : chip.temps) {
        if (!attributes.contains(QStringLiteral("input")))
            continue;
        std::optional<QString> label;
        if (attributes.contains(QStringLiteral("label"))) {
            const QString text = readText(inputFile(chip.folder, "temp", number, "label"));
            // An empty label counts as none; otherwise the name would end in a bare space.
            if (!text.isEmpty())
                label = text;
        }
        sensors.push_back({HwmonCatalog::sensorName(chip.name, chip.ordinal, label, number, withInput > 1),
                           inputFile(chip.folder, "temp", number, "input")});
    }
}

// Adds the thermal zones that no chip stands for. chipNames must already hold the names of all
// chips, or a sensor would be listed twice, once as a chip and once as a zone.
void appendZones(const FileURL& sysRoot, const QSet<QString>& chipNames,
                 std::vector<HwmonCatalog::TemperatureSensor>& sensors)
{
    const FileURL root = sysRoot.appendingNative("class/thermal");
    QHash<QString, int> seen;
    for (const std::string& entry : sortedNames(root, "thermal_zone")) {
        const FileURL zone = root.appendingNative(entry);
        const QString type = readText(zone.appendingNative("type"));
        // The kernel names a zone's chip after its type, with "-" made "_".
        if (type.isEmpty() || chipNames.contains(QString(type).replace(QLatin1Char('-'), QLatin1Char('_'))))
            continue;
        // The count runs per type and rises only for zones that are kept: two zones of type
        // "acpitz" become "acpitz" and "acpitz 2".
        sensors.push_back({HwmonCatalog::zoneName(type, ++seen[type]), zone.appendingNative("temp")});
    }
}

} // namespace

namespace HwmonCatalog {

std::vector<TemperatureSensor> temperatureSensors(const FileURL& sysRoot)
{
    std::vector<TemperatureSensor> sensors;
    QSet<QString> chipNames;
    for (const Chip& chip : chips(sysRoot)) {
        chipNames.insert(chip.name);
        appendChipTemperatures(chip, sensors);
    }
    appendZones(sysRoot, chipNames, sensors);
    return sensors;
}

std::vector<FanSensor> fanSensors(const FileURL& sysRoot)
{
    std::vector<FanSensor> sensors;
    for (const Chip& chip : chips(sysRoot)) {
        for (const auto& [number, attributes] : chip.fans) {
            // Only the input file is required. The minimum and maximum paths are composed without
            // a check, so they may name files that do not exist.
            if (attributes.contains(QStringLiteral("input")))
                sensors.push_back({inputFile(chip.folder, "fan", number, "input"), inputFile(chip.folder, "fan", number, "min"),
                                   inputFile(chip.folder, "fan", number, "max")});
        }
    }
    return sensors;
}

QString sensorName(const QString& chipName, int ordinal, const std::optional<QString>& label, int inputNumber,
                   bool chipHasSeveralInputs)
{
    QString name = prefixFor(chipName);
    if (ordinal > 1)
        name += QLatin1Char(' ') + QString::number(ordinal);
    if (label)
        return name + QLatin1Char(' ') + *label;
    // For a first k10temp chip without labels, a sole input is called "CPU", and input 3 among
    // several "CPU 3".
    return chipHasSeveralInputs ? name + QLatin1Char(' ') + QString::number(inputNumber) : name;
}

QString zoneName(const QString& zoneType, int ordinal)
{
    // The chip table is spelled with underscores, so the type "cpu-thermal" is looked up as
    // "cpu_thermal" and gives "CPU".
    const QString normalized = QString(zoneType).replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString prefix = prefixFor(normalized);
    // An unchanged result means no known kind; the zone then keeps its own spelling, so
    // "soc-thermal" stays as it is.
    QString name = prefix == normalized ? zoneType : prefix;
    // The package sensor of x86 processors exists only as a zone.
    if (zoneType == QLatin1String("x86_pkg_temp"))
        name = QStringLiteral("CPU Package");
    // The ordinal goes on last, after the package name too: a second x86_pkg_temp zone becomes
    // "CPU Package 2".
    return ordinal > 1 ? name + QLatin1Char(' ') + QString::number(ordinal) : name;
}

} // namespace HwmonCatalog
