#pragma once

#include <QWidget>

// The tinted band at the bottom of an uninstaller card (docks and footers): cardSubtleFill inside
// the card's border, its lower corners rounded like the card's, so the band never covers the
// card's outline or corners. Place it flush with the card's bottom edge. GUI thread only.
class UninstallerFooterSurface : public QWidget {
    Q_OBJECT
public:
    explicit UninstallerFooterSurface(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
