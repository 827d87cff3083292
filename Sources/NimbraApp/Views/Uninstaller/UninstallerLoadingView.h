#pragma once

#include <QWidget>

class ActivitySpinner;
class StyledLabel;

// A small spinning indicator with its label below, centred in whatever room it gets: what the
// uninstaller's panes show while a list loads. GUI thread only.
class UninstallerLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit UninstallerLoadingView(QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] QString text() const;

private:
    ActivitySpinner* spinner_;
    StyledLabel* label_;
};
