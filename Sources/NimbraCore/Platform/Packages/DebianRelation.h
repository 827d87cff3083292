#pragma once

#include "NimbraCore/Platform/Packages/DebianVersion.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// One package a relation field of dpkg's status names: "libfoo1:any (>= 1.2)".
struct DebianRelation {
    QString name;         // lower case
    QString architecture; // the qualifier after ":" ("any", "native", "amd64"); empty without one
    std::optional<DebianVersion::Relation> relation;
    QString version;      // with relation

    // The field's alternatives groups in order: "a | b, c" gives {{a, b}, {c}}. A part that names no
    // valid package is left out, so a damaged field yields what it still says plainly. Pure.
    [[nodiscard]] static std::vector<std::vector<DebianRelation>> parseField(QStringView text);

    friend bool operator==(const DebianRelation&, const DebianRelation&) = default;
};
