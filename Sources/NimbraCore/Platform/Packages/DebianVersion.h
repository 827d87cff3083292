#pragma once

#include <QStringView>

#include <optional>

// Debian's version order (epoch, upstream version, revision; "~" sorts before everything, even the
// end of a part) and the relations a dependency may put on a version. Pure.
namespace DebianVersion {

enum class Relation { earlier, earlierOrEqual, equal, laterOrEqual, later };

// Negative when a comes before b, zero when they are the same version, positive after.
[[nodiscard]] int compare(QStringView a, QStringView b);
// "<<", "<=", "=", ">=", ">>", and the obsolete "<" and ">" (which mean "<=" and ">="); none for
// anything else.
[[nodiscard]] std::optional<Relation> relationNamed(QStringView name);
[[nodiscard]] bool satisfies(QStringView version, Relation relation, QStringView wanted);

} // namespace DebianVersion
