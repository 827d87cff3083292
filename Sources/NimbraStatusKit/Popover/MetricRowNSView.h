#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class ElidedTextLine;

// One line of a popover section: an optional colour dot, the title on the left and the value on
// the right. Without truncatesValue the title gives way when space is short (cut at its end);
// with it the value does (cut in the middle, keeping its beginning and end). Read by screen
// readers as one element, "title, value". GUI thread only.
class MetricRowNSView : public QWidget {
    Q_OBJECT
public:
    MetricRowNSView(const QString& title, const QString& value, const std::optional<QColor>& swatch,
                    bool truncatesValue, QWidget* parent = nullptr);

    [[nodiscard]] ElidedTextLine* titleLabel() const { return titleLabel_; }
    [[nodiscard]] ElidedTextLine* valueLabel() const { return valueLabel_; }
    // The dot, the title, the spacer and the value that are there.
    [[nodiscard]] int arrangedViewCount() const;

private:
    ElidedTextLine* titleLabel_;
    ElidedTextLine* valueLabel_;
};
