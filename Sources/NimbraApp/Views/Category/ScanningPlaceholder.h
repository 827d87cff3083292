#pragma once

#include <QWidget>

class StyledLabel;

// What a category's content area shows while its scan runs: "Scanning <title>…" over four
// placeholder cards whose text is drawn as grey bars, not legible. GUI thread only.
class ScanningPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit ScanningPlaceholder(QWidget* parent = nullptr);

    void setLine(const QString& line);
    [[nodiscard]] QString line() const;
    static constexpr int rowCount = 4;

private:
    StyledLabel* line_;
};
