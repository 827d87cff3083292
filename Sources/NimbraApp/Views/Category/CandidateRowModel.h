#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <utility>

// Everything one candidate row and its expanded details show, formatted and translated once when
// the category screen rebuilds its rows, so that drawing a row formats nothing. A plain value:
// built and read on the GUI thread, copyable to any thread. The relative date in detailLine is the
// one of the moment of building and is not refreshed.
struct CandidateRowModel {
    CleanupCandidate item;
    QString primaryTitle;
    std::optional<QString> tag;            // the other half of a "head / tail" name, shown as a pill
    QString detailLine;                    // subtitle or compact path, then " · " and the relative date;
                                           // a Trash item's reads "From <folder> · deleted <date>"
    QString byteText;                      // the size in the interface language
    QString badgeSymbol;                   // a SymbolCatalog name
    std::uint32_t badgeTintHex = 0;        // 0xRRGGBB
    bool canRevealInFinder = true;
    QString fullPath;                      // never shortened
    std::optional<QString> expandedSubtitle; // only when it says more than the path
    std::optional<QString> modifiedFullText;
    QString removalMethodLabel;

    [[nodiscard]] const QUuid& id() const { return item.id; }

    friend bool operator==(const CandidateRowModel&, const CandidateRowModel&) = default;

    // The row of `candidate` for the user's home folder in `language`, with the relative date
    // measured from `now`. Cannot fail.
    [[nodiscard]] static CandidateRowModel make(const CleanupCandidate& candidate, const FileURL& home, AppLanguage language,
                                                const QDateTime& now = QDateTime::currentDateTime());

    // Pieces of make(), pure functions of the candidate.
    [[nodiscard]] static std::pair<QString, std::optional<QString>> splitTitle(const CleanupCandidate& candidate);
    [[nodiscard]] static std::pair<QString, std::uint32_t> resolveBadge(const CleanupCandidate& candidate);
    // The trimmed subtitle when it names neither the item's path nor a folder above it, still in
    // the engine's English.
    [[nodiscard]] static std::optional<QString> resolveExpandedSubtitle(const CleanupCandidate& candidate, const FileURL& home);
    [[nodiscard]] static QString removalLabel(DeletionMethod method, AppLanguage language);
    [[nodiscard]] static bool canReveal(const CliCleanupAction& action);
};
