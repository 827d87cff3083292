#include "NimbraCore/CommandLineTools/CLIToolListParsers.h"

#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace {

// The members are read strictly: a value of another JSON kind than asked for counts as absent.
std::optional<QJsonObject> topObject(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> textOf(const QJsonValue& value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<QString> textField(const QJsonObject& object, const char* key)
{
    return textOf(object.value(QLatin1String(key)));
}

bool flag(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() && value.toBool();
}

// Absent unless the member is an array of objects only.
std::optional<std::vector<QJsonObject>> objectList(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    std::vector<QJsonObject> list;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        list.push_back(element.toObject());
    }
    return list;
}

// Absent unless the value is an array of strings only.
std::optional<QStringList> textList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list << element.toString();
    }
    return list;
}

// "homebrew/core/openssl@3" -> "openssl@3"; empty when nothing is left between the slashes.
QString lastPiece(const QString& fullName)
{
    const QStringList pieces = fullName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

void sortPlain(QStringList& names)
{
    std::sort(names.begin(), names.end(), CLIToolListParsers::plainTextLess);
}

// The installed keg whose version equals the linked keg (two absent values equal), else the last.
const QJsonObject& chosenKeg(const std::vector<QJsonObject>& installed, const std::optional<QString>& linkedKeg)
{
    for (const QJsonObject& keg : installed) {
        if (textField(keg, "version") == linkedKeg)
            return keg;
    }
    return installed.back();
}

QStringList runtimeDependencies(const QJsonObject& keg)
{
    QStringList names;
    for (const QJsonObject& dependency : objectList(keg, "runtime_dependencies").value_or(std::vector<QJsonObject>{})) {
        const QString name = lastPiece(textField(dependency, "full_name").value_or(QString()));
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

std::optional<CLIToolListParsers::BrewFormula> brewFormula(const QJsonObject& element, const QString& name,
                                                           QStringList& warnings)
{
    const auto installed = objectList(element, "installed");
    const QString missing = QStringLiteral("Skipped ") + name + QStringLiteral(": no installed version in Homebrew output");
    if (!installed || installed->empty()) {
        warnings << missing;
        return std::nullopt;
    }
    const QJsonObject& keg = chosenKeg(*installed, textField(element, "linked_keg"));
    const auto version = textField(keg, "version");
    if (!version) {
        warnings << missing;
        return std::nullopt;
    }
    const QJsonValue linked = element.value(QLatin1String("linked_keg"));
    return CLIToolListParsers::BrewFormula{name,
                                           *version,
                                           runtimeDependencies(keg),
                                           flag(keg, "installed_on_request"),
                                           !linked.isUndefined() && !linked.isNull(),
                                           flag(element, "pinned")};
}

void addCaskDependents(QHash<QString, QSet<QString>>& sets, const QByteArray& json)
{
    const auto top = topObject(json);
    const auto casks = top ? objectList(*top, "casks") : std::nullopt;
    if (!casks)
        return;
    for (const QJsonObject& cask : *casks) {
        std::optional<QString> label = textField(cask, "token");
        if (!label) {
            const auto names = textList(cask.value(QLatin1String("name")));
            if (!names || names->isEmpty())
                continue;
            label = names->first();
        }
        const QJsonObject dependsOn = cask.value(QLatin1String("depends_on")).toObject();
        for (const QString& formula : textList(dependsOn.value(QLatin1String("formula"))).value_or(QStringList())) {
            const QString piece = lastPiece(formula);
            if (!piece.isEmpty())
                sets[piece].insert(*label + QStringLiteral(" (cask)"));
        }
    }
}

template <class Entry>
CLIToolListParsers::ParsedList<Entry> failed()
{
    return {};
}

} // namespace

namespace CLIToolListParsers {

bool plainTextLess(const QString& a, const QString& b)
{
    return FolderNames::textOrderKey(a.toStdString()) < FolderNames::textOrderKey(b.toStdString());
}

ParsedList<BrewFormula> brewFormulae(const QByteArray& json)
{
    const auto top = topObject(json);
    const auto elements = top ? objectList(*top, "formulae") : std::nullopt;
    if (!elements)
        return failed<BrewFormula>();
    ParsedList<BrewFormula> result;
    result.succeeded = true;
    for (const QJsonObject& element : *elements) {
        const auto name = textField(element, "name");
        if (!name)
            continue;
        if (auto formula = brewFormula(element, *name, result.warnings))
            result.items.push_back(std::move(*formula));
    }
    return result;
}

QHash<QString, QStringList> dependents(const std::vector<BrewFormula>& formulae, const std::optional<QByteArray>& casksFrom)
{
    QHash<QString, QSet<QString>> sets;
    for (const BrewFormula& formula : formulae) {
        for (const QString& dependency : formula.dependencies) {
            if (dependency != formula.name)
                sets[dependency].insert(formula.name);
        }
    }
    if (casksFrom)
        addCaskDependents(sets, *casksFrom);
    QHash<QString, QStringList> sorted;
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        QStringList names(it.value().cbegin(), it.value().cend());
        sortPlain(names);
        sorted.insert(it.key(), names);
    }
    return sorted;
}

ParsedList<NpmPackage> npmGlobals(const QByteArray& json)
{
    const auto top = topObject(json);
    if (!top)
        return failed<NpmPackage>();
    const QJsonObject dependencies = top->value(QLatin1String("dependencies")).toObject();
    QStringList names = dependencies.keys();
    sortPlain(names);
    ParsedList<NpmPackage> result;
    result.succeeded = true;
    for (const QString& name : names) {
        const QJsonObject entry = dependencies.value(name).toObject();
        const auto packageVersion = textField(entry, "version");
        if (!packageVersion)
            continue;
        const bool local = textField(entry, "resolved").value_or(QString()).startsWith(QLatin1String("file:"));
        result.items.push_back({name, *packageVersion, local});
    }
    return result;
}

ParsedList<ManifestDependency> manifestDependencies(const QByteArray& json)
{
    const auto top = topObject(json);
    if (!top)
        return failed<ManifestDependency>();
    ParsedList<ManifestDependency> result;
    result.succeeded = true;
    const QJsonObject dependencies = top->value(QLatin1String("dependencies")).toObject();
    for (auto it = dependencies.begin(); it != dependencies.end(); ++it) {
        const auto spec = textOf(it.value());
        if (!spec) {
            result.items.clear();
            return result;
        }
        result.items.push_back({it.key(), *spec});
    }
    std::sort(result.items.begin(), result.items.end(),
              [](const ManifestDependency& a, const ManifestDependency& b) { return plainTextLess(a.name, b.name); });
    return result;
}

std::optional<QString> version(const QByteArray& packageJSON)
{
    const auto top = topObject(packageJSON);
    return top ? textField(*top, "version") : std::nullopt;
}

QStringList binNames(const QByteArray& packageJSON, const QString& packageName)
{
    const auto top = topObject(packageJSON);
    if (!top)
        return {};
    const QJsonValue bin = top->value(QLatin1String("bin"));
    if (bin.isString())
        return {unscopedName(packageName)};
    if (!bin.isObject())
        return {};
    QStringList names = bin.toObject().keys();
    sortPlain(names);
    return names;
}

QString unscopedName(const QString& name)
{
    if (!name.startsWith(QLatin1Char('@')))
        return name;
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return name;
    const QString rest = name.mid(slash + 1);
    return rest.isEmpty() ? name.left(slash) : rest;
}

} // namespace CLIToolListParsers
