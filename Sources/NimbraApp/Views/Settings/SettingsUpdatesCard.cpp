/*
 * Builds a settings card once, in its constructor, and from then on only updates the widgets
 * already made. Three refreshers share the work: showUpdater copies the updater's state into the
 * button and switches, retitle sets the texts, and restyle gives the version pill its look.
 * Updater signals and switch clicks lead to showUpdater, while environment events lead to retitle
 * and restyle. The refreshers use widgets without checking each one, so they may run only after
 * the parts they touch have been made.
 */
#include "NimbraApp/Views/Settings/SettingsUpdatesCard.h"

#include "NimbraApp/Analytics/AnalyticsTracker.h"
#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/SurfaceEffect.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsAnalyticsRow.h"
#include "NimbraApp/Views/Settings/SettingsLanguageRow.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"
#include "NimbraApp/Views/Settings/SettingsSwitchRow.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"

#include <QBoxLayout>

namespace {

// Set on the download row's effect by showUpdater while automatic checking is off; with checking
// on, the row is drawn at 1.
constexpr qreal inactiveRowOpacity = 0.55;

} // namespace

// updater_ is set in the initializer list because makeHeader already asks it whether to add a
// version pill.
SettingsUpdatesCard::SettingsUpdatesCard(AppUpdater* updater, AppLocalization& localization, AnalyticsTracker* analytics,
                                         bool fillsHeight, QWidget* parent)
    : CardSurface(fillsHeight, parent), updater_(updater)
{
    setObjectName(QStringLiteral("settings-updates-card"));
    auto* content = new QWidget;
    auto* column = SettingsLook::column(content, 12);
    column->addWidget(makeHeader());
    languageRow_ = new SettingsLanguageRow(localization, content);
    column->addWidget(languageRow_);
    if (analytics != nullptr) {
        analyticsRow_ = new SettingsAnalyticsRow(*analytics, content);
        column->addWidget(analyticsRow_);
    }
    // Without an updater the box, the button and both switch rows stay null, so showUpdater and
    // retitle return early on the same condition.
    if (updater != nullptr) {
        column->addWidget(makeUpdateBox());
        column->addWidget(makeAutoUpdateRows());
        // The three signals share one slot that reads every value afresh, so it does not matter
        // which arrives first or whether several arrive together.
        connect(updater, &AppUpdater::canCheckForUpdatesChanged, this, &SettingsUpdatesCard::showUpdater);
        connect(updater, &AppUpdater::automaticallyChecksForUpdatesChanged, this, &SettingsUpdatesCard::showUpdater);
        connect(updater, &AppUpdater::automaticallyDownloadsUpdatesChanged, this, &SettingsUpdatesCard::showUpdater);
    }
    setContent(content);
    // The first fill comes after all parts exist. Labels, button and rows were made without texts,
    // and the switches do not yet show the updater's values.
    showUpdater();
    retitle();
    restyle();
}

QWidget* SettingsUpdatesCard::makeHeader()
{
    auto* header = new QWidget;
    auto* row = SettingsLook::row(header, 8);
    title_ = SettingsLook::label(AppFont::TextStyle::headline, QFont::DemiBold, ThemeSurface::primaryText(), true);
    row->addWidget(title_, 1);
    SettingsLook::addFlexibleSpace(row, 8);
    // The spacer just added is the row's last item. With its stretch at 0, the title, which has
    // stretch 1, takes the spare width and keeps the pill at the far end.
    row->setStretch(row->count() - 1, 0);
    // The pill shows the updater's version, so it is made only with an updater. restyle tests
    // version_ for this reason.
    if (updater_) {
        version_ = new CapsuleLabel({}, header);
        version_->setObjectName(QStringLiteral("version-pill"));
        version_->setText(versionLabel(updater_->currentVersion()));
        row->addWidget(version_, 0, Qt::AlignVCenter);
    }
    return header;
}

QWidget* SettingsUpdatesCard::makeUpdateBox()
{
    auto* box = new SettingsInsetBox(12, QMargins(12, 12, 12, 12));
    box->setObjectName(QStringLiteral("update-box"));
    updateBox_ = box;
    auto* row = SettingsLook::row(box, 12);
    auto* summary = SettingsLook::column(2);
    boxTitle_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::DemiBold, ThemeSurface::primaryText(), true);
    status_ = SettingsLook::label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), true);
    status_->setObjectName(QStringLiteral("update-status"));
    summary->addWidget(boxTitle_);
    summary->addWidget(status_);
    row->addLayout(summary, 1);
    // Made with an empty text; retitle gives it the words for the current language.
    checkButton_ = new GlassPillButton(QString(), box);
    checkButton_->setObjectName(QStringLiteral("check-for-updates"));
    // updater_ is a QPointer and turns null if the updater is destroyed, so a later click does
    // nothing.
    connect(checkButton_, &QAbstractButton::clicked, this, [this] {
        if (updater_)
            updater_->checkForUpdates();
    });
    row->addWidget(checkButton_, 0, Qt::AlignVCenter);
    return box;
}

QWidget* SettingsUpdatesCard::makeAutoUpdateRows()
{
    autoRows_ = new QWidget;
    autoRows_->setObjectName(QStringLiteral("auto-update-rows"));
    auto* column = SettingsLook::column(autoRows_, 8);
    checkRow_ = new SettingsSwitchRow(QFont::Medium, false, QMargins(12, 9, 12, 9), autoRows_);
    downloadRow_ = new SettingsSwitchRow(QFont::Medium, false, QMargins(12, 9, 12, 9), autoRows_);
    // The inactive row is drawn as one faded picture through its own surface effect.
    auto* fade = new SurfaceEffect(SurfaceShape::roundedRect(12), downloadRow_);
    // The row takes ownership of the effect. showUpdater and downloadRowOpacity cast
    // graphicsEffect() back to SurfaceEffect, so an effect of another type must not be put here.
    downloadRow_->setGraphicsEffect(fade);
    column->addWidget(checkRow_);
    column->addWidget(downloadRow_);
    // Qt emits clicked for a user's press but not for setChecked, so showUpdater can set the
    // switch without calling this handler again.
    connect(checkRow_->toggle(), &QAbstractButton::clicked, this, [this](bool on) {
        if (updater_)
            updater_->setAutomaticallyChecksForUpdates(on);
        // The click has already flipped the switch. Reading the updater back returns it to the
        // real setting if the change was not taken.
        showUpdater();
    });
    connect(downloadRow_->toggle(), &QAbstractButton::clicked, this, [this](bool on) {
        if (updater_)
            updater_->setAutomaticallyDownloadsUpdates(on);
        // Same read-back as for the check switch, here for the download setting.
        showUpdater();
    });
    return autoRows_;
}

void SettingsUpdatesCard::showUpdater()
{
    // Also keeps the code below from touching update widgets that were never made.
    if (!updater_)
        return;
    const bool available = updater_->availability() == AppUpdater::Availability::available;
    checkButton_->setEnabled(updater_->canCheckForUpdates());
    // Hidden rows are still filled below, so they hold current values when shown.
    autoRows_->setVisible(available);
    const bool checks = updater_->automaticallyChecksForUpdates();
    checkRow_->toggle()->setChecked(checks);
    downloadRow_->toggle()->setChecked(updater_->automaticallyDownloadsUpdates());
    // The download switch keeps showing its stored value while checking is off. With checks false
    // and downloads true, it stands on, but the row is disabled and drawn at 0.55.
    downloadRow_->setEnabled(checks);
    static_cast<SurfaceEffect*>(downloadRow_->graphicsEffect())->setContentOpacity(checks ? 1 : inactiveRowOpacity);
}

qreal SettingsUpdatesCard::downloadRowOpacity() const
{
    // No download row exists without an updater, and 1, full opacity, is reported then.
    return downloadRow_ == nullptr ? 1 : static_cast<SurfaceEffect*>(downloadRow_->graphicsEffect())->contentOpacity();
}

// The match is exact, so "Dev" stays as it is, while "1.4" becomes "v1.4" and "dev" would become
// "vdev".
QString SettingsUpdatesCard::versionLabel(const QString& currentVersion)
{
    if (currentVersion == QLatin1String("Dev"))
        return currentVersion;
    return QStringLiteral("v") + currentVersion;
}

QString SettingsUpdatesCard::statusDescription(AppUpdater::Availability availability, AppLanguage language)
{
    // There is no default label, so a compiler can warn when an enumerator is added. A value that
    // matches no case gets the unconfigured text after the switch, as unconfigured itself does.
    switch (availability) {
    case AppUpdater::Availability::available: return SettingsTexts::updatesAvailable.in(language);
    case AppUpdater::Availability::unbundled: return SettingsTexts::updatesUnbundled.in(language);
    case AppUpdater::Availability::unconfigured: break;
    }
    return SettingsTexts::updatesUnconfigured.in(language);
}

void SettingsUpdatesCard::retitle()
{
    // Looked up on each call, so a language change needs nothing more than another retitle.
    const AppLanguage language = SettingsLook::language(this);
    title_->setFullText(SettingsTexts::updatesCardTitle.in(language));
    if (!updater_)
        return;
    boxTitle_->setFullText(SettingsTexts::updateBoxTitle.in(language));
    status_->setFullText(statusDescription(updater_->availability(), language));
    checkButton_->setText(SettingsTexts::checkForUpdates.in(language));
    // The new words may need another width, so the layout is told to ask for the button's size
    // again.
    checkButton_->updateGeometry();
    checkRow_->setTexts(SettingsTexts::automaticallyCheck.in(language));
    downloadRow_->setTexts(SettingsTexts::automaticallyDownload.in(language));
}

void SettingsUpdatesCard::restyle()
{
    if (version_ == nullptr)
        return;
    // The whole look is put together again on each call, because the font, colours and border are
    // values read now and would not follow a later change by themselves.
    CapsuleLabel::Look look;
    look.font = AppFont::font(AppFont::TextStyle::caption, QFont::DemiBold);
    look.text = ThemeSurface::secondaryText();
    look.fill = ThemeSurface::cardSubtleFill();
    look.border = SettingsLook::border(this);
    look.horizontalPadding = 9;
    look.verticalPadding = 3;
    version_->setLook(look);
}

bool SettingsUpdatesCard::event(QEvent* event)
{
    // Both run before the base class handles the event, and the event is passed on whether or not
    // it matched.
    if (SettingsLook::environmentMayHaveChanged(event)) {
        retitle();
        restyle();
    }
    return CardSurface::event(event);
}
