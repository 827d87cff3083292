#include "NimbraApp/Views/Settings/SettingsStoragePermissionsCard.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/PointerHold.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsInsetBox.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Settings/SettingsStepper.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"

#include <QBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double minimumThreshold = 1;
constexpr double maximumThreshold = 1000;
constexpr double thresholdStep = 5;

struct AccessColours {
    QColor text;
    QColor fill;
    QColor border;
};

AccessColours accessColours(FullDiskAccessStatus status)
{
    switch (status) {
    case FullDiskAccessStatus::granted: return {ThemeSurface::safeText(), ThemeSurface::safeSoft(), ThemeSurface::safeBorder()};
    case FullDiskAccessStatus::denied:
        return {ThemeSurface::destructiveText(), ThemeSurface::destructiveSoft(), ThemeSurface::destructiveBorder()};
    case FullDiskAccessStatus::indeterminate: break;
    }
    return {ThemeSurface::secondaryText(), ThemeSurface::cardFill(), ThemeSurface::border()};
}

} // namespace

SettingsStoragePermissionsCard::SettingsStoragePermissionsCard(CleanerStore& store, bool fillsHeight, QWidget* parent)
    : CardSurface(fillsHeight, parent), store_(&store)
{
    setObjectName(QStringLiteral("settings-storage-card"));
    auto* content = new QWidget;
    auto* column = SettingsLook::column(content, 12);
    title_ = SettingsLook::label(AppFont::TextStyle::headline, QFont::DemiBold, ThemeSurface::primaryText(), true);
    column->addWidget(title_);
    column->addWidget(makeLowDiskBox());
    column->addWidget(makeFileAccessBox());
    setContent(content);
    connect(&store, &CleanerStore::lowDiskThresholdGBChanged, this, &SettingsStoragePermissionsCard::showThreshold);
    connect(&store, &CleanerStore::fullDiskAccessChanged, this, &SettingsStoragePermissionsCard::showAccess);
    retitle();
}

QWidget* SettingsStoragePermissionsCard::makeLowDiskBox()
{
    auto* box = new SettingsInsetBox(12, QMargins(12, 12, 12, 12));
    box->setObjectName(QStringLiteral("low-disk-box"));
    auto* row = SettingsLook::row(box, 12);
    auto* labels = SettingsLook::column(2);
    lowDiskTitle_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::DemiBold, ThemeSurface::primaryText(), true);
    lowDiskNote_ = SettingsLook::label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), true);
    labels->addWidget(lowDiskTitle_);
    labels->addWidget(lowDiskNote_);
    row->addLayout(labels, 1);

    auto* control = SettingsLook::row(8);
    chip_ = new SettingsInsetBox(9, QMargins(10, 5, 10, 5), box);
    chip_->setFill(ThemeSurface::cardFill());
    chip_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chipText_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::DemiBold, ThemeSurface::primaryText(), false, chip_);
    chipText_->setObjectName(QStringLiteral("threshold-chip"));
    SettingsLook::row(chip_, 0)->addWidget(chipText_);
    stepper_ = new SettingsStepper(box);
    stepper_->setObjectName(QStringLiteral("threshold-stepper"));
    connect(stepper_, &SettingsStepper::stepped, this, &SettingsStoragePermissionsCard::step);
    // A step can bring up (or take away) the low-disk banner above the page; the stepper stays put.
    new PointerHold(stepper_);
    control->addWidget(chip_, 0, Qt::AlignVCenter);
    control->addWidget(stepper_, 0, Qt::AlignVCenter);
    row->addLayout(control, 0);
    return box;
}

QWidget* SettingsStoragePermissionsCard::makeFileAccessBox()
{
    auto* box = new SettingsInsetBox(12, QMargins(12, 12, 12, 12));
    box->setObjectName(QStringLiteral("file-access-box"));
    auto* column = SettingsLook::column(box, 8);
    auto* labels = SettingsLook::column(2);
    accessTitle_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::DemiBold, ThemeSurface::primaryText(), true);
    accessNote_ = SettingsLook::label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), true);
    labels->addWidget(accessTitle_);
    labels->addWidget(accessNote_);
    column->addLayout(labels);

    auto* controls = SettingsLook::row(8);
    accessPill_ = new CapsuleLabel({}, box);
    accessPill_->setObjectName(QStringLiteral("file-access-pill"));
    controls->addWidget(accessPill_, 0, Qt::AlignVCenter);
    SettingsLook::addFlexibleSpace(controls, 8);
    column->addLayout(controls);
    return box;
}

void SettingsStoragePermissionsCard::step(int direction)
{
    if (store_)
        store_->setLowDiskThreshold(steppedThreshold(store_->lowDiskThresholdGB(), direction));
}

QString SettingsStoragePermissionsCard::thresholdText(double gigabytes)
{
    // The store keeps the threshold within 1 to 1000; the bound only guards the conversion.
    const double whole = std::trunc(std::clamp(std::isnan(gigabytes) ? 0.0 : gigabytes, -1e15, 1e15));
    return QString::number(static_cast<qint64>(whole)) + QStringLiteral(" GB");
}

double SettingsStoragePermissionsCard::steppedThreshold(double gigabytes, int direction)
{
    if (direction > 0)
        return std::min(gigabytes + thresholdStep, maximumThreshold);
    return std::max(gigabytes - thresholdStep, minimumThreshold);
}

QString SettingsStoragePermissionsCard::accessText(FullDiskAccessStatus status, AppLanguage language)
{
    switch (status) {
    case FullDiskAccessStatus::granted: return SettingsTexts::accessGranted.in(language);
    case FullDiskAccessStatus::denied: return SettingsTexts::accessDenied.in(language);
    case FullDiskAccessStatus::indeterminate: break;
    }
    return SettingsTexts::accessIndeterminate.in(language);
}

QString SettingsStoragePermissionsCard::accessSymbol(FullDiskAccessStatus status)
{
    switch (status) {
    case FullDiskAccessStatus::granted: return QStringLiteral("checkmark.shield.fill");
    case FullDiskAccessStatus::denied: return QStringLiteral("xmark.shield.fill");
    case FullDiskAccessStatus::indeterminate: break;
    }
    return QStringLiteral("questionmark.circle");
}

void SettingsStoragePermissionsCard::showThreshold()
{
    if (!store_)
        return;
    const QString text = thresholdText(store_->lowDiskThresholdGB());
    chipText_->setFullText(text);
    stepper_->setAccessibleDescription(text);
    chip_->updateGeometry();
}

void SettingsStoragePermissionsCard::showAccess()
{
    if (!store_)
        return;
    const FullDiskAccessStatus status = store_->fullDiskAccess();
    const AccessColours colours = accessColours(status);
    CapsuleLabel::Look look;
    look.font = AppFont::font(AppFont::TextStyle::caption, QFont::DemiBold);
    look.text = colours.text;
    look.fill = colours.fill;
    look.border = SettingsLook::increasedContrast(this) ? ThemeSurface::borderStrong() : colours.border;
    look.horizontalPadding = 10;
    look.verticalPadding = 5;
    look.symbol = accessSymbol(status);
    accessPill_->setLook(look);
    accessPill_->setText(accessText(status, SettingsLook::language(this)));
}

void SettingsStoragePermissionsCard::retitle()
{
    const AppLanguage language = SettingsLook::language(this);
    title_->setFullText(SettingsTexts::storageCardTitle.in(language));
    lowDiskTitle_->setFullText(SettingsTexts::lowDiskTitle.in(language));
    lowDiskNote_->setFullText(SettingsTexts::lowDiskNote.in(language));
    stepper_->setAccessibleName(SettingsTexts::stepperAccessibility.in(language));
    accessTitle_->setFullText(SettingsTexts::fileAccessTitle.in(language));
    accessNote_->setFullText(SettingsTexts::fileAccessNote.in(language));
    showThreshold();
    showAccess();
}

bool SettingsStoragePermissionsCard::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return CardSurface::event(event);
}
