/*
 * Settings for apt's autoremove are gathered here in two ways: by parsing the configuration texts
 * directly, or by running apt-config and parsing its dump. The direct way feeds each text in order
 * through one ConfigurationReading, whose tokenizer drives a small state machine, and gives no
 * result as soon as a text goes beyond what it understands. The dump way gives settings in every
 * case, falling back to the defaults. The caller chooses between them, since neither calls the
 * other. A separate parser at the end collects the automatically installed packages from apt's
 * stanza file.
 */
#include "NimbraCore/Platform/Packages/AptAutoRemoveSettings.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QStringDecoder>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

// In bytes: 64 << 20 is 67,108,864 (64 MiB).
constexpr qint64 extendedStatesSizeLimit = qint64(64) << 20;
// Applies to each configuration file on its own, not to their sum: 4 << 20 is 4,194,304 bytes.
constexpr qint64 configurationSizeLimit = qint64(4) << 20;

// apt's words for a true setting.
bool isTrueWord(QStringView value)
{
    // The whole value has to equal one of these words, in any letter case; everything else, the
    // empty value included, counts as false.
    for (const char* word : {"1", "yes", "true", "with", "on", "enable"}) {
        if (value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// "Key "value";" as key and value; none for any other line.
std::optional<std::pair<QStringView, QStringView>> dumpEntry(QStringView line)
{
    // The first space ends the key, so a value may hold spaces itself. For the line APT::X
    // "false"; the value part is "false"; with 8 characters, and mid(1, 5) drops the opening quote
    // and the closing quote with its semicolon.
    line = line.trimmed();
    const qsizetype space = line.indexOf(u' ');
    if (space <= 0 || !line.endsWith(u"\";"))
        return std::nullopt;
    const QStringView value = line.mid(space + 1).trimmed();
    // Three characters are the least a quoted value can have: "";, which gives an empty value. A
    // lone "; also passes the ending test above, and without this check would make the length
    // negative.
    if (value.size() < 3 || value.front() != u'"')
        return std::nullopt;
    return std::pair(line.left(space), value.mid(1, value.size() - 3));
}

// What apt's configuration files set of the settings read here, as the files are read one after
// another: apt's own configuration language (apt.conf(5)) for the statements its packages and
// administrators write; anything else ends the reading, and apt-config is asked instead.
class ConfigurationReading {
public:
    // False when the text holds what this reading does not know.
    bool apply(QByteArrayView text)
    {
        // Only the text and the position start anew. Scopes and settings carry over from earlier
        // calls, so a later text can override or clear what an earlier one set.
        text_ = text;
        at_ = 0;
        // The name read last that still waits for its value or its opening brace; empty between
        // statements.
        QString pendingName;
        for (;;) {
            const Token token = next();
            switch (token.kind) {
            case Token::end:
                // A name left over at the end is an unfinished statement. Scopes still open are
                // not noticed here; the caller asks finishedScopes() for that.
                return pendingName.isEmpty();
            case Token::failure:
                return false;
            case Token::name:
                if (!pendingName.isEmpty())
                    return false; // a value without quotes
                pendingName = token.text;
                break;
            case Token::value:
                if (pendingName.isEmpty()) {
                    // In APT::NeverAutoRemove { "^linux"; }; the value has no name before it and
                    // belongs to the list named by the scope. Outside any scope the key is empty
                    // and the value is dropped.
                    append(scopeKey(), token.text); // an item of the scope's list
                } else if (pendingName.endsWith(QLatin1String("::"))) {
                    // A name ending in "::" adds to a list: apt::neverautoremove:: loses its last
                    // two characters and becomes the list's key.
                    append(keyOf(pendingName.chopped(2)), token.text);
                } else if (!assign(keyOf(pendingName), token.text)) {
                    return false;
                }
                pendingName.clear();
                // The semicolon is consumed together with the value; a value followed by anything
                // else ends the reading.
                if (next().kind != Token::semicolon)
                    return false;
                break;
            case Token::open:
                if (pendingName.isEmpty())
                    return false;
                // The full key is stored, not just the local name, so the innermost entry is
                // enough to build the keys of nested statements.
                scopes_.append(keyOf(pendingName));
                pendingName.clear();
                break;
            case Token::close:
                if (!pendingName.isEmpty() || scopes_.isEmpty())
                    return false;
                scopes_.removeLast();
                break;
            // An empty statement is accepted, which is what the semicolon after a closing brace
            // amounts to.
            case Token::semicolon:
                if (!pendingName.isEmpty())
                    return false; // a name without a value
                break;
            case Token::clear: {
                const Token name = next();
                if (name.kind != Token::name || next().kind != Token::semicolon)
                    return false;
                // Inside a scope the cleared name is relative to that scope, like any other name.
                clear(keyOf(name.text));
                break;
            }
            }
        }
    }

    [[nodiscard]] bool finishedScopes() const { return scopes_.isEmpty(); }

    [[nodiscard]] AptAutoRemoveSettings settings() const
    {
        AptAutoRemoveSettings settings;
        // Patterns are compiled only here, after all #clear statements have had their effect.
        // Invalid ones are dropped, and so are empty ones, because an empty expression matches
        // every package name and would keep everything.
        for (const QString& value : neverAutoRemove_) {
            QRegularExpression pattern(value);
            if (!value.isEmpty() && pattern.isValid())
                settings.neverAutoRemove.append(pattern);
        }
        // A setting never assigned, or cleared since, is an empty optional and means true; one
        // assigned a word that isTrueWord does not know, such as "0", means false.
        settings.recommendsImportant = !recommendsImportant_ || isTrueWord(*recommendsImportant_);
        settings.suggestsImportant = !suggestsImportant_ || isTrueWord(*suggestsImportant_);
        return settings;
    }

private:
    struct Token {
        enum Kind { end, failure, name, value, open, close, semicolon, clear } kind = end;
        QString text;
    };

    // These keys are in lower case because next() lowers each name it returns; a capital letter
    // here would never match.
    static constexpr QLatin1String neverAutoRemoveKey{"apt::neverautoremove"};
    static constexpr QLatin1String recommendsKey{"apt::autoremove::recommendsimportant"};
    static constexpr QLatin1String suggestsKey{"apt::autoremove::suggestsimportant"};

    // Skips blanks and comments and returns the next token, with at_ left just behind it. At the
    // end of the text it returns the default token, whose kind is end.
    Token next()
    {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++at_;
            } else if (c == '#') {
                const QByteArrayView rest = text_.sliced(at_);
                // The directives have to be tested before the general case, or they would be
                // skipped as comments. The 6 is the length of "#clear"; the name after it comes as
                // the next token.
                if (rest.startsWith("#clear")) {
                    at_ += 6;
                    return {Token::clear, {}};
                }
                if (rest.startsWith("#include") || rest.startsWith("#x-"))
                    return {Token::failure, {}};
                skipLine();
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
                skipLine();
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
                return {Token::failure, {}};
            } else if (c == '"') {
                // The next quote ends the value, with no escapes, and a value may not run over a
                // line end.
                const qsizetype close = text_.indexOf('"', at_ + 1);
                if (close < 0 || text_.sliced(at_ + 1, close - at_ - 1).contains('\n'))
                    return {Token::failure, {}};
                Token token{Token::value, QString::fromUtf8(text_.sliced(at_ + 1, close - at_ - 1))};
                at_ = close + 1;
                return token;
            } else if (c == '{' || c == '}' || c == ';') {
                ++at_;
                return {c == '{' ? Token::open : c == '}' ? Token::close : Token::semicolon, {}};
            } else {
                const qsizetype start = at_;
                // Always advances by at least one character, since each of these delimiters was
                // handled by a branch above. A slash does not end a name, so a comment glued to
                // one lands inside it and is refused below.
                while (at_ < text_.size() && !QByteArrayView(" \t\r\n\"{};#").contains(text_[at_]))
                    ++at_;
                const QByteArrayView name = text_.sliced(start, at_ - start);
                if (name.contains("//") || name.contains("/*"))
                    return {Token::failure, {}};
                return {Token::name, QString::fromUtf8(name).toLower()};
            }
        }
        return {};
    }

    void skipLine()
    {
        const qsizetype newline = text_.indexOf('\n', at_);
        at_ = newline < 0 ? text_.size() : newline + 1;
    }

    [[nodiscard]] QString scopeKey() const { return scopes_.isEmpty() ? QString() : scopes_.last(); }
    [[nodiscard]] QString keyOf(const QString& name) const
    {
        // With the scope "apt" open, "autoremove::suggestsimportant" becomes
        // "apt::autoremove::suggestsimportant".
        return scopes_.isEmpty() ? name : scopeKey() + QLatin1String("::") + name;
    }

    // False for a setting of where apt finds its files, which changes what the files are.
    bool assign(const QString& key, const QString& value)
    {
        if (key == QLatin1String("dir") || key == QLatin1String("rootdir") || key.startsWith(QLatin1String("dir::etc")))
            return false;
        // The last assignment wins, so the order of the texts matters. Other keys are accepted and
        // ignored, which lets unrelated configuration pass.
        if (key == recommendsKey)
            recommendsImportant_ = value;
        else if (key == suggestsKey)
            suggestsImportant_ = value;
        return true;
    }

    void append(const QString& key, const QString& value)
    {
        if (key == neverAutoRemoveKey)
            neverAutoRemove_.append(value);
    }

    void clear(const QString& key)
    {
        // Clearing a key also clears what lies below it: "apt" covers all three settings. The
        // added "::" keeps a mere partial word such as "apt::auto" from covering
        // "apt::autoremove::recommendsimportant".
        const auto covers = [&](QLatin1String setting) {
            return setting == key || QString(setting).startsWith(key + QLatin1String("::"));
        };
        if (covers(neverAutoRemoveKey))
            neverAutoRemove_.clear();
        if (covers(recommendsKey))
            recommendsImportant_.reset();
        if (covers(suggestsKey))
            suggestsImportant_.reset();
    }

    QByteArrayView text_;
    qsizetype at_ = 0;
    QStringList scopes_; // the whole key of each open scope, innermost last
    QStringList neverAutoRemove_;
    std::optional<QString> recommendsImportant_;
    std::optional<QString> suggestsImportant_;
};

// apt reads the files of apt.conf.d named with letters, digits, "-", "_" and ".", without an
// extension or with ".conf".
bool isConfigurationPartName(const std::string& name)
{
    const bool allowed = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    });
    // Only the last dot counts: "01autoremove" and "50local.conf" pass, "50local.conf.bak" does
    // not.
    const size_t dot = name.rfind('.');
    return !name.empty() && allowed && (dot == std::string::npos || name.substr(dot + 1) == "conf");
}

} // namespace

std::optional<AptAutoRemoveSettings> AptAutoRemoveSettings::parseConfiguration(const std::vector<QByteArray>& texts)
{
    // One reading serves all texts so that overrides and #clear reach back to earlier ones, but
    // each text has to close its own scopes, or the next one's names would be read inside them.
    ConfigurationReading reading;
    for (const QByteArray& text : texts) {
        if (!reading.apply(text) || !reading.finishedScopes())
            return std::nullopt;
    }
    return reading.settings();
}

std::optional<AptAutoRemoveSettings> AptAutoRemoveSettings::readConfiguration(const FileURL& systemRoot)
{
    if (!qEnvironmentVariableIsEmpty("APT_CONFIG"))
        return std::nullopt;
    // The last place is used as the folder of parts, the first as the main file.
    const std::vector<FileURL> places = PlatformLocations::aptConfigurationPlaces(systemRoot);
    std::vector<FileURL> files;
    std::vector<std::string> names;
    // A missing folder simply contributes no parts; any other error leaves the settings unknown.
    if (const int error = FolderNames::listSorted(places.back(), names); error != 0 && error != ENOENT)
        return std::nullopt;
    for (const std::string& name : names) {
        if (!isConfigurationPartName(name))
            continue;
        const FileURL file = places.back().appendingNative(name);
        struct stat st {};
        // apt reads what a name leads to; a folder there is no file of it.
        if (::stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        files.push_back(file);
    }
    // The main file goes in after the parts, so its assignments override theirs. It may be
    // missing.
    struct stat st {};
    if (::stat(places.front().c_str(), &st) == 0)
        files.push_back(places.front());
    std::vector<QByteArray> texts;
    for (const FileURL& file : files) {
        // One unreadable file voids the whole result, since the rest could lack a setting or a
        // #clear it holds.
        auto text = BoundedFileReader::read(file, configurationSizeLimit);
        if (!text)
            return std::nullopt;
        texts.push_back(std::move(*text));
    }
    return parseConfiguration(texts);
}

bool AptAutoRemoveSettings::isNeverRemoved(const QString& packageName) const
{
    // The search is unanchored: "linux" also matches in the middle of a name, and only a pattern
    // with "^" is tied to its start.
    for (const QRegularExpression& pattern : neverAutoRemove) {
        if (pattern.match(packageName).hasMatch())
            return true;
    }
    return false;
}

ProcessRunOptions AptAutoRemoveSettings::dumpCommand()
{
    ProcessRunOptions options;
    options.executableURL = FileURL::fromNative("/usr/bin/apt-config");
    options.arguments = {"dump"};
    options.environment = ProcessEnvironment{{"LC_ALL", "C"}};
    options.timeout = std::chrono::seconds(30);
    return options;
}

AptAutoRemoveSettings AptAutoRemoveSettings::parseDump(QStringView text)
{
    AptAutoRemoveSettings settings;
    for (const QStringView line : text.split(u'\n')) {
        const auto entry = dumpEntry(line);
        if (!entry)
            continue;
        const auto [key, value] = *entry;
        // List items carry the trailing "::" in their key, so a line for the list itself, without
        // it, adds nothing.
        if (key.compare(u"APT::NeverAutoRemove::", Qt::CaseInsensitive) == 0 && !value.isEmpty()) {
            QRegularExpression pattern(value.toString());
            if (pattern.isValid())
                settings.neverAutoRemove.append(pattern);
        } else if (key.compare(u"APT::AutoRemove::RecommendsImportant", Qt::CaseInsensitive) == 0) {
            settings.recommendsImportant = isTrueWord(value);
        } else if (key.compare(u"APT::AutoRemove::SuggestsImportant", Qt::CaseInsensitive) == 0) {
            settings.suggestsImportant = isTrueWord(value);
        }
    }
    return settings;
}

AptAutoRemoveSettings AptAutoRemoveSettings::read(const ProcessRunFunction& runner)
{
    try {
        const ProcessOutput output = runner(dumpCommand(), {});
        // A failing exit status ends in the defaults just as an exception does; the caller cannot
        // tell either from a dump that sets nothing.
        if (output.exitCode == 0)
            return parseDump(output.stdoutText);
    } catch (const std::exception&) {
        // No apt here: its defaults.
    }
    return {};
}

namespace AptExtendedStates {

QSet<QString> parseAutoInstalled(const QByteArray& text, const QString& nativeArchitecture)
{
    QSet<QString> automatic;
    QString name;
    QString architecture;
    bool isAuto = false;
    // Closes a stanza and resets all three fields, so that no value leaks into the next one.
    // Repeated blank lines are harmless, because the name is empty by then.
    const auto finish = [&] {
        if (!name.isEmpty() && isAuto)
            automatic.insert(name + u':' + (architecture.isEmpty() ? nativeArchitecture : architecture));
        name.clear();
        architecture.clear();
        isAuto = false;
    };
    QStringDecoder decoder(QStringDecoder::Utf8);
    for (const QString& line : QString(decoder(text)).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        if (colon <= 0)
            continue;
        const QStringView key = QStringView(line).left(colon).trimmed();
        // Splits at the first colon only. A stanza with Package: foo, Architecture: amd64 and
        // Auto-Installed: 1 gives "foo:amd64".
        const QString value = line.mid(colon + 1).trimmed();
        if (key.compare(u"Package", Qt::CaseInsensitive) == 0)
            name = value.toLower();
        else if (key.compare(u"Architecture", Qt::CaseInsensitive) == 0)
            architecture = value.toLower();
        else if (key.compare(u"Auto-Installed", Qt::CaseInsensitive) == 0)
            isAuto = value == QLatin1String("1");
    }
    // The last stanza may end without a blank line after it.
    finish();
    return automatic;
}

QSet<QString> readAutoInstalled(const FileURL& systemRoot, const QString& nativeArchitecture, int* error)
{
    // An unreadable file and one that marks nothing both give an empty set; only error tells them
    // apart.
    const auto text = BoundedFileReader::read(PlatformLocations::aptExtendedStates(systemRoot), extendedStatesSizeLimit, error);
    return text ? parseAutoInstalled(*text, nativeArchitecture) : QSet<QString>();
}

} // namespace AptExtendedStates
