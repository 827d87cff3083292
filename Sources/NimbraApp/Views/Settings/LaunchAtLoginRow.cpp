#include "NimbraApp/Views/Settings/LaunchAtLoginRow.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"

#include <QBoxLayout>
#include <QGuiApplication>

LaunchAtLoginRow::LaunchAtLoginRow(Services services, QWidget* parent)
    : SettingsInsetBox(12, QMargins(12, 10, 12, 10), parent), services_(std::move(services)), state_(LaunchAtLogin::State::disabled)
{
    setObjectName(QStringLiteral("launch-at-login-row"));
    auto* column = SettingsLook::column(this, 8);
    auto* line = SettingsLook::row(12);
    auto* texts = SettingsLook::column(2);
    title_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::DemiBold, ThemeSurface::primaryText(), true, this);
    note_ = SettingsLook::label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), true, this);
    texts->addWidget(title_);
    texts->addWidget(note_);
    line->addLayout(texts, 1);
    SettingsLook::addFlexibleSpace(line, 8);
    line->setStretch(line->count() - 1, 0);
    switch_ = new SettingsSwitch(this);
    connect(switch_, &QAbstractButton::clicked, this, &LaunchAtLoginRow::switchTurned);
    line->addWidget(switch_, 0, Qt::AlignVCenter);
    column->addLayout(line);

    approval_ = new GlassPillButton(QString(), this);
    approval_->setObjectName(QStringLiteral("open-login-items"));
    connect(approval_, &QAbstractButton::clicked, this, [this] {
        if (services_.openLoginItemsSettings)
            services_.openLoginItemsSettings();
    });
    column->addWidget(approval_, 0, Qt::AlignLeft);
    errorLabel_ = SettingsLook::label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::destructiveText(), true, this);
    errorLabel_->setObjectName(QStringLiteral("launch-at-login-error"));
    column->addWidget(errorLabel_);

    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refreshState();
        });
    state_ = LaunchAtLogin::state(environment());
    retitle();
}

LaunchAtLogin::Environment LaunchAtLoginRow::environment() const
{
    return services_.environment ? services_.environment() : LaunchAtLogin::Environment::live();
}

void LaunchAtLoginRow::switchTurned(bool on)
{
    error_ = LaunchAtLogin::setEnabled(on, environment());
    state_ = LaunchAtLogin::state(environment());
    showState();
}

void LaunchAtLoginRow::refreshState()
{
    state_ = LaunchAtLogin::state(environment());
    showState();
}

QString LaunchAtLoginRow::note(LaunchAtLogin::State state, AppLanguage language)
{
    switch (state) {
    case LaunchAtLogin::State::enabled: return SettingsTexts::launchAtLoginEnabled.in(language);
    case LaunchAtLogin::State::requiresApproval: return SettingsTexts::launchAtLoginApproval.in(language);
    case LaunchAtLogin::State::unavailable: return SettingsTexts::launchAtLoginUnavailable.in(language);
    case LaunchAtLogin::State::disabled: break;
    }
    return SettingsTexts::launchAtLoginDisabled.in(language);
}

void LaunchAtLoginRow::showState()
{
    using State = LaunchAtLogin::State;
    switch_->setChecked(state_ == State::enabled || state_ == State::requiresApproval);
    switch_->setEnabled(state_ != State::unavailable);
    note_->setFullText(note(state_, SettingsLook::language(this)));
    approval_->setVisible(state_ == State::requiresApproval && services_.openLoginItemsSettings);
    errorLabel_->setFullText(CoreMessageLocalizer::translateNote(error_.value_or(QString()), SettingsLook::language(this)));
    errorLabel_->setVisible(error_.has_value());
}

void LaunchAtLoginRow::retitle()
{
    const AppLanguage language = SettingsLook::language(this);
    const QString title = SettingsTexts::launchAtLoginTitle.in(language);
    title_->setFullText(title);
    switch_->setAccessibleName(title);
    approval_->setText(SettingsTexts::openLoginItems.in(language));
    approval_->updateGeometry();
    showState();
}

void LaunchAtLoginRow::showEvent(QShowEvent* event)
{
    SettingsInsetBox::showEvent(event);
    refreshState();
}

bool LaunchAtLoginRow::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return SettingsInsetBox::event(event);
}
