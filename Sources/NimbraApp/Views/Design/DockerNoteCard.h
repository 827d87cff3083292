#pragma once

#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QLocale>
#include <QStringList>

#include <cstdint>

class QLabel;
class SymbolView;

// The container category's note: how much disk the container runtimes' disk images take and what
// their cleanup removes, or that container cleanup is disabled because DOCKER_HOST is set. A card
// (not filling height) with a headline and a subtitle in the interface language; sizes are written
// as file sizes in the interface language.
class DockerNoteCard : public CardSurface {
    Q_OBJECT
public:
    // What the note reads of the container size record.
    struct Info {
        std::int64_t allocatedBytes = 0; // the disk images' size on disk
        std::int64_t logicalBytes = 0;   // the size they may grow to
        bool hostOverrideActive = false; // DOCKER_HOST is set
        QStringList runtimeNames;        // display names of the runtimes found, in order; never empty
    };

    explicit DockerNoteCard(Info info, QWidget* parent = nullptr);

    void setInfo(const Info& info);
    [[nodiscard]] const Info& info() const { return info_; }
    [[nodiscard]] QString headlineText() const;
    [[nodiscard]] QString subtitleText() const;
    [[nodiscard]] bool showsOverrideWarning() const;

    [[nodiscard]] static QString headline(const Info& info, AppLanguage language);
    [[nodiscard]] static QString subtitle(const Info& info, AppLanguage language);

protected:
    bool event(QEvent* event) override;

private:
    void refresh();

    Info info_;
    SymbolView* warningSymbol_;
    QLabel* headline_;
    QLabel* subtitle_;
};
