#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include "NimbraCore/Infrastructure/Progress/MainThreadInbox.h"
#include "NimbraStatusKit/Readers/DiskKindReader.h"
#include "NimbraStatusKit/Readers/HardwareHealthReader.h"
#include "NimbraStatusKit/Readers/HardwareSensorReader.h"

#include <QLocale>
#include <QStringList>
#include <QVariant>

namespace {

// A stored Boolean is taken as it is (the file keeps it as "true" or "false"); a missing or
// non-Boolean value leaves the menu bar on.
bool readEnabled(const QSettings& defaults)
{
    const QVariant value = defaults.value(QLatin1String(SystemMonitor::menuBarEnabledKey));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// The value as text, none when the key is missing or holds nothing with a text form. The file
// hands a comma list without quotes back as a list of texts.
std::optional<QString> readListText(const QSettings& defaults, const char* key)
{
    const QVariant value = defaults.value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    if (!value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

} // namespace

SystemMonitor::Configuration SystemMonitor::Configuration::withInterval(Duration interval, bool autoStartSampling,
                                                                        AppLanguage defaultLanguage,
                                                                        std::function<HardwareSensors()> readSensors)
{
    Configuration configuration;
    configuration.interval = interval;
    configuration.idleInterval = interval;
    configuration.autoStartSampling = autoStartSampling;
    configuration.defaultLanguage = defaultLanguage;
    configuration.readScopedSensors = [read = std::move(readSensors)](SystemMetricsScope) { return read(); };
    return configuration;
}

SystemMonitor::SystemMonitor(std::shared_ptr<QSettings> defaults, Configuration configuration, QObject* parent)
    : QObject(parent),
      language_(configuration.defaultLanguage),
      defaults_(std::move(defaults)),
      configuration_(std::move(configuration)),
      sampler_(configuration_.makeSampler()),
      inbox_(std::make_shared<MainThreadInbox>(this))
{
    sleepTimer_.setSingleShot(true);
    connect(&sleepTimer_, &QTimer::timeout, this, &SystemMonitor::afterSleep);
    readSettings(isMenuBarEnabled_, menuBarMetrics_, hiddenDetails_, language_);
    updateSampling();
}

SystemMonitor::~SystemMonitor() { inbox_->close(); }

std::unique_ptr<SystemMonitor> SystemMonitor::live(std::shared_ptr<QSettings> defaults, bool autoStartSampling)
{
    Configuration configuration;
    configuration.autoStartSampling = autoStartSampling;
    configuration.defaultLanguage = AppLanguage::systemDefault(QLocale::system().uiLanguages());
    configuration.diskKind = DiskKindReader::home();
    configuration.readScopedSensors = HardwareSensorReader::liveFunction();
    configuration.readBatteryProfile = [profile = HardwareHealthReader::Sources::live().readBatteryProfile] {
        return profile(false);
    };
    return std::make_unique<SystemMonitor>(std::move(defaults), std::move(configuration));
}

void SystemMonitor::readSettings(bool& enabled, StatusMetricSet& metrics, DetailSectionSet& hidden,
                                 AppLanguage& language) const
{
    enabled = readEnabled(*defaults_);
    metrics = StatusMetrics::decode(readListText(*defaults_, menuBarMetricsKey));
    hidden = DetailSections::decode(readListText(*defaults_, hiddenDetailsKey));
    language = AppLanguage::load(*defaults_, configuration_.defaultLanguage);
}

const std::optional<QString>& SystemMonitor::menuBarLabel(StatusMetric metric) const
{
    return labels_[StatusMetrics::index(metric)];
}

SystemMonitor::Duration SystemMonitor::currentSamplingInterval() const
{
    return openPanels_.empty() ? configuration_.idleInterval : configuration_.interval;
}

void SystemMonitor::callOnUpdate()
{
    if (onUpdate_)
        onUpdate_();
}

void SystemMonitor::setMenuBarEnabled(bool enabled)
{
    if (enabled == isMenuBarEnabled_)
        return;
    isMenuBarEnabled_ = enabled;
    Q_EMIT isMenuBarEnabledChanged();
    defaults_->setValue(QLatin1String(menuBarEnabledKey), enabled);
    updateSampling();
    callOnUpdate();
}

void SystemMonitor::setMetric(StatusMetric metric, bool shown)
{
    if (menuBarMetrics_.contains(metric) == shown)
        return;
    if (shown) {
        menuBarMetrics_.insert(metric);
        Q_EMIT menuBarMetricsChanged();
    } else {
        menuBarMetrics_.erase(metric);
        Q_EMIT menuBarMetricsChanged();
        clearCachedMetricState(metric);
    }
    writeMetrics();
    const bool wasSampling = samplingActive_;
    updateSampling();
    if (shown && wasSampling)
        wakeSamplingLoop();
    callOnUpdate();
}

void SystemMonitor::setDetail(DetailSection section, bool shown)
{
    if (hiddenDetails_.contains(section) != shown)
        return;
    if (shown)
        hiddenDetails_.erase(section);
    else
        hiddenDetails_.insert(section);
    Q_EMIT hiddenDetailsChanged();
    writeHiddenDetails();
    handleDetailSectionChange(section, shown);
    callOnUpdate();
}

void SystemMonitor::writeMetrics()
{
    defaults_->setValue(QLatin1String(menuBarMetricsKey), StatusMetrics::encode(menuBarMetrics_));
}

void SystemMonitor::writeHiddenDetails()
{
    defaults_->setValue(QLatin1String(hiddenDetailsKey), DetailSections::encode(hiddenDetails_));
}

void SystemMonitor::setPanelVisible(StatusMetric metric, bool visible)
{
    if (visible) {
        if (!openPanels_.insert(metric).second)
            return;
        Q_EMIT openPanelsChanged();
        wakeSamplingLoop();
        return;
    }
    if (openPanels_.erase(metric) > 0)
        Q_EMIT openPanelsChanged();
    if (metric == StatusMetric::disk)
        lastDiskHealthRefresh_.reset();
}

// Without a running loop this only leaves a request that the next tick takes up.
void SystemMonitor::wakeSamplingLoop()
{
    if (!hasVisibleMenuBarItems())
        return;
    pendingPanelWakeup_ = true;
    if (!sleepTimer_.isActive())
        return;
    sleepTimer_.stop();
    QTimer::singleShot(0, this, [this, generation = samplingGeneration_] {
        if (generation == samplingGeneration_)
            afterSleep();
    });
}

void SystemMonitor::sampleNow()
{
    const Instant now = configuration_.now();
    const HardwareSensors sensors = configuration_.readScopedSensors
        ? configuration_.readScopedSensors(SystemMetricsScope::all)
        : HardwareSensors{};
    const SystemMetricsSnapshot sample = sampler_.sample(sensors, SystemMetricsScope::all, SystemMetricsScope());
    apply(sample, SystemMetricsScope::all, now, true);
}

void SystemMonitor::stop() { stopSampling(); }
