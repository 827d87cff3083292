#pragma once

#include "NimbraApp/Views/Design/CalloutBox.h"

#include <QPointer>

class QLabel;
class SettingsFileNotices;

// The note that settings could not be saved this session, naming their files. Shown by BannerStack
// while `notices` list any. GUI thread only.
class SettingsNotSavedNote : public CalloutBox {
    Q_OBJECT
public:
    // `notices` may be null (nothing is ever noted).
    explicit SettingsNotSavedNote(SettingsFileNotices* notices, QWidget* parent = nullptr);

    [[nodiscard]] bool applies() const;
    [[nodiscard]] QString noteText() const;

Q_SIGNALS:
    void appliesChanged();

protected:
    bool event(QEvent* event) override;

private:
    void refresh();

    QPointer<SettingsFileNotices> notices_;
    QLabel* note_;
};
