#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include "NimbraApp/Views/Settings/SettingsInsetBox.h"

#include <QPointer>
#include <vector>

class AppLocalization;
class SettingsChoiceButton;
class StyledLabel;

// The segmented picker of the language row: one segment per language, labelled with the
// language's own name; the chosen one sits on a raised white plate that slides to a newly chosen
// segment (AppMotion::snappy; at once with reduce motion). GUI thread only.
class SettingsLanguagePicker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal plateProgress READ plateProgress WRITE setPlateProgress)
public:
    explicit SettingsLanguagePicker(QWidget* parent = nullptr);

    [[nodiscard]] SettingsChoiceButton* segment(AppLanguage language) const;
    // Marks the chosen segment and moves the plate to it.
    void choose(AppLanguage language, bool animated);
    [[nodiscard]] AppLanguage chosen() const { return chosen_; }

    // 0 under the first segment, 1 under the second.
    [[nodiscard]] qreal plateProgress() const { return plateProgress_; }
    void setPlateProgress(qreal progress);

Q_SIGNALS:
    void segmentPressed(AppLanguage language);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void restyle();

    std::vector<SettingsChoiceButton*> segments_;
    AppLanguage chosen_ = AppLanguage::english;
    qreal plateProgress_ = 0;
};

// The "Language" row of the updates card: title, note and the language picker. A press on a
// segment asks the localization object for that language, which saves it and tells the rest of the
// program; pressing the chosen segment changes nothing. The selection always shows the
// localization object's language; texts follow the design environment. GUI thread only; the
// localization object outlives the row.
class SettingsLanguageRow : public SettingsInsetBox {
    Q_OBJECT
public:
    explicit SettingsLanguageRow(AppLocalization& localization, QWidget* parent = nullptr);

    [[nodiscard]] SettingsLanguagePicker* picker() const { return picker_; }
    [[nodiscard]] StyledLabel* titleLabel() const { return title_; }
    [[nodiscard]] StyledLabel* noteLabel() const { return note_; }

protected:
    bool event(QEvent* event) override;

private:
    void retitle();
    void followLanguage();

    QPointer<AppLocalization> localization_;
    StyledLabel* title_;
    StyledLabel* note_;
    SettingsLanguagePicker* picker_;
};
