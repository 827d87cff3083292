#pragma once

#include "NimbraCore/Models/AppLanguage.h"

#include <QWidget>

#include <functional>

class AppLocalization;
class QLabel;

// Stands in for a screen that is not part of this build: a card naming the screen and saying
// plainly that it is not available, in the current interface language. It offers no action. The
// localization object outlives the widget.
class UnavailableScreen : public QWidget {
    Q_OBJECT
public:
    using ScreenName = std::function<QString(AppLanguage)>;

    UnavailableScreen(ScreenName screenName, AppLocalization& localization, QWidget* parent = nullptr);

    [[nodiscard]] static QString message(AppLanguage language);

private:
    void retitle();

    ScreenName screenName_;
    AppLocalization& localization_;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
};
