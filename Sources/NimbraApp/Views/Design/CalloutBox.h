#pragma once

#include "NimbraApp/Views/Design/ContentBox.h"

#include <QColor>

// A tinted note box for notes, warnings and banners inside cards and sheets: the content padded by
// 12, across the full width offered and as tall as the content, on white washed with the tint at
// `fillOpacity` (0.08 for ordinary notes) in a rounded rectangle of radius 12, bordered inside its
// edge with the tint (0.3 and 1 point; 0.72 and 1.5 with increased contrast). Opaque, no shadow.
class CalloutBox : public ContentBox {
    Q_OBJECT
public:
    CalloutBox(const QColor& tint, double fillOpacity, QWidget* parent = nullptr);

    [[nodiscard]] const QColor& tint() const { return tint_; }
    [[nodiscard]] double fillOpacity() const { return fillOpacity_; }

    static constexpr int padding = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
    double fillOpacity_;
};
