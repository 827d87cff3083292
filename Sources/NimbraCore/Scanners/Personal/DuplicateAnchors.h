#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileHasher.h"

#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The kept copies behind the duplicates a scan offered, looked up by the candidate id of an offered
// copy. Each kept copy is held once, however many offered copies stand for it: a search where most
// files are copies holds tens of thousands of them until the next scan.
//
// Filled in place: the slots are made first, then any number of threads fill distinct slots, then
// one thread seals the table; once sealed, any number of threads may read it.
class DuplicateAnchors {
public:
    // The kept copy behind one or more offered duplicates.
    struct Anchor {
        FileURL url;
        std::int64_t logicalBytes = 0; // its length when the scan hashed it
        DuplicateFileHasher::Digest sha256{};

        friend bool operator==(const Anchor&, const Anchor&) = default;
    };

    DuplicateAnchors() = default;
    // Slots for `kept` kept copies and `copies` offered ones.
    DuplicateAnchors(std::size_t kept, std::size_t copies);

    void setKept(std::size_t slot, Anchor anchor) { kept_[slot] = std::move(anchor); }
    // The offered copy `id` stands for the kept copy in slot `kept`.
    void setCopy(std::size_t slot, const QUuid& id, std::size_t kept) { copies_[slot] = {id, std::uint32_t(kept)}; }
    // Readies the lookup once every slot is filled.
    void seal();

    // The kept copy behind the offered copy `id`; null for an id that no offered copy had.
    [[nodiscard]] const Anchor* find(const QUuid& id) const;
    // The offered copies.
    [[nodiscard]] std::size_t size() const noexcept { return copies_.size(); }

private:
    struct Copy {
        QUuid id;
        std::uint32_t kept = 0; // slot in kept_
    };

    std::vector<Anchor> kept_;
    std::vector<Copy> copies_; // by id once sealed
};
