/*
 * Reads the daemon's disk usage by adding up sizes that docker prints for people. parse() goes
 * line by line and hands the size texts to parseSize(), which scales them with unitFactor(). One
 * bad line discards the whole result, so a partial total is not mistaken for a full one.
 */
#include "NimbraCore/Scanners/Containers/DockerDiskUsage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

double unitFactor(const QString& unit)
{
    static const QString prefixes = QStringLiteral("KMGTPEZY");
    if (unit.size() == 1)
        return 1.0; // "B"
    // The position in the prefix list gives the exponent: "GB" is at index 2, so power is 3 and
    // the factor 1000^3, while "GiB" gives 1024^3.
    const qsizetype power = prefixes.indexOf(unit.front().toUpper()) + 1;
    const double base = unit.contains(QLatin1Char('i')) ? 1024.0 : 1000.0;
    return std::pow(base, double(power));
}

std::int64_t saturatingSum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    // Both operands are non-negative here, so an overflow can only be upward and is capped at the
    // maximum.
    return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

} // namespace

std::optional<std::int64_t> DockerDiskUsage::parseSize(const QString& text)
{
    // No sign is accepted, so a parsed size is never negative.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([0-9]+(?:\.[0-9]+)?)\s*(B|[kKMGTPEZY]i?B)(?:\s*\(\s*[0-9.]+\s*%\s*\))?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double bytes = std::round(match.captured(1).toDouble() * unitFactor(match.captured(2)));
    // The limit is 2^63, the first double too large for the type; converting it would be undefined
    // behaviour.
    if (!std::isfinite(bytes) || bytes >= 9223372036854775808.0)
        return std::nullopt;
    return std::int64_t(bytes);
}

std::optional<DockerDiskUsage> DockerDiskUsage::parse(const QString& output)
{
    DockerDiskUsage usage;
    bool anyLine = false;
    for (const QString& line : output.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        if (!document.isObject())
            return std::nullopt;
        const QJsonObject row = document.object();
        const std::optional<std::int64_t> size = parseSize(row.value(QStringLiteral("Size")).toString());
        if (!size)
            return std::nullopt;
        usage.totalBytes = saturatingSum(usage.totalBytes, *size);
        // Volumes count toward the total but not as reclaimable, since the prune leaves them
        // alone.
        if (row.value(QStringLiteral("Type")).toString() != QLatin1String("Local Volumes")) {
            const auto reclaimable = parseSize(row.value(QStringLiteral("Reclaimable")).toString());
            usage.reclaimableBytes = saturatingSum(usage.reclaimableBytes, reclaimable.value_or(0));
        }
        anyLine = true;
    }
    if (!anyLine)
        return std::nullopt;
    return usage;
}
