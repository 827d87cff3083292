#pragma once

#include "NimbraApp/Views/Design/AccessibilitySettings.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// What the design-system widgets read from their surroundings while they draw: the accessibility
// settings, the interface language and the text services of the status badge.
struct DesignContext {
    AccessibilitySettings accessibility;
    AppLanguage language = AppLanguage::english;
    // Renders an engine note in the given language; unset leaves the note as it is.
    std::function<QString(const QString& note, AppLanguage)> translateNote;
    // The caution badge's tooltip from an (already translated) detail; unset uses the standard
    // wording: the trimmed detail, the review sentence and the removal sentence.
    std::function<QString(const std::optional<QString>& detail, bool isPermanent, AppLanguage)> cautionTooltip;
    // The explanation a caution badge opens, built for the untranslated detail; the badge owns and
    // shows it as a popup. Unset: the badge toggles its state but shows no popup.
    std::function<QWidget*(const std::optional<QString>& detail, bool isPermanent, QWidget* parent)> makeCautionPopover;
};

// One context for a tree of widgets, attached to its root. A widget finds the nearest environment
// among itself and its ancestors (popups included, through their parent); a widget outside any
// environment sees the default context (everything off, English, no services).
//
// On every change the environment sends changeEventType() to the root and to each widget below it,
// then repaints the root. GUI thread only.
class DesignEnvironment : public QObject {
    Q_OBJECT
public:
    // The environment attached to `root`, created when there is none yet (owned by `root`).
    static DesignEnvironment* install(QWidget* root);
    // The nearest environment's context, or the default one.
    [[nodiscard]] static const DesignContext& of(const QWidget* widget);
    [[nodiscard]] static QEvent::Type changeEventType();

    [[nodiscard]] const DesignContext& context() const { return context_; }
    void setContext(DesignContext context);
    void setAccessibility(const AccessibilitySettings& settings);
    void setLanguage(AppLanguage language);

Q_SIGNALS:
    void changed();

private:
    explicit DesignEnvironment(QWidget* root);
    void broadcast();

    QPointer<QWidget> root_;
    DesignContext context_;
};
