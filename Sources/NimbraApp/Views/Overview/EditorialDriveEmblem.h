#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// The 96-point graphic at the head of the welcome page's hero: a status symbol on two tinted
// halos, or without a symbol the application's icon (the drive symbol on one halo when the
// application has no icon). Hidden from accessibility. GUI thread only.
class EditorialDriveEmblem : public QWidget {
    Q_OBJECT
public:
    explicit EditorialDriveEmblem(QWidget* parent = nullptr);

    void setEmblem(std::optional<QString> symbol, const QColor& tint);
    [[nodiscard]] const std::optional<QString>& symbol() const { return symbol_; }
    [[nodiscard]] const QColor& tint() const { return tint_; }

    static constexpr int side = 96;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> symbol_;
    QColor tint_;
};
