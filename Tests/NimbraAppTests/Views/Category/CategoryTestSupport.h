#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Tests name only the fields a case is about; the rest keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// A candidate with a fresh id; the other fields at plain defaults unless given.
struct CandidateSpec {
    CleanupCategoryKind category = CleanupCategoryKind::appCaches;
    QString name = QStringLiteral("item");
    QString path = QStringLiteral("/home/user/item");
    std::int64_t bytes = 0;
    SafetyLevel safety = SafetyLevel::safe;
    DeletionMethod method = DeletionMethod::trash;
    QString subtitle;
    std::optional<QDateTime> modified;
    std::optional<QString> note;
    CliCleanupAction action;
};

inline CleanupCandidate candidate(const CandidateSpec& spec)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = spec.category;
    c.displayName = spec.name;
    c.subtitle = spec.subtitle;
    c.url = FileURL::fromPath(spec.path);
    c.allocatedBytes = spec.bytes;
    c.modifiedAt = spec.modified;
    c.safety = spec.safety;
    c.deletionMethod = spec.method;
    c.warningNote = spec.note;
    c.cliAction = spec.action;
    return c;
}

inline CleanupCandidate named(const QString& name, std::int64_t bytes = 0, std::optional<QDateTime> modified = std::nullopt)
{
    return candidate({.name = name, .bytes = bytes, .modified = modified});
}

inline QDateTime utc(int year, int month = 1, int day = 1, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}
