/*
 * Reads the Lisp of an Emacs init file without running it and reports the places it gives for
 * history, undo, swap and backup records. LispParser turns the text into one tree of Form at a
 * time; EmacsReader walks that tree, evaluates what it can to strings or quoted data, and turns
 * assignments to the variables in recordVariables into places. What it has learnt of string
 * variables carries on from form to form, so the order of the text matters. Parser and evaluator
 * share one budget, and once that is exhausted the reading stops with what it has found so far.
 */
#include "NimbraCore/Platform/Desktop/Settings/EmacsSettingsText.h"

#include "NimbraCore/Platform/Desktop/Settings/EditorOptionText.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"

#include <QHash>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

using EditorSettingsText::Found;
using EditorSettingsText::Keeps;
using ShellStartupText::Variables;

// Settings nest forms a few dozen deep; a form nested deeper is read past, not kept, so that its
// depth costs neither the stack nor memory.
constexpr int lispDepthLimit = 64;
// One top-level form of settings holds a few thousand others; past this many the reading stops and
// says so (its budget spent), as keeping them would cost memory no one's settings need.
constexpr int formNodesLimit = 50000;

// A form as the Lisp reader makes it: 'x, `x, ,x and #'x are lists headed by quote, `, , and
// function.
struct Form {
    // `other` is both what the parser gives for characters and stray brackets and what evaluate()
    // gives for a value it cannot tell. A number is read as a symbol: 42 becomes the symbol "42",
    // which evaluates to `other` like an unset variable.
    enum class Kind { symbol, string, list, other };
    Kind kind = Kind::other;
    QString text;             // a symbol's name, a string's value (unknown parts as SettingsValue's)
    std::vector<Form> items;  // a list's; (a . b) is {a, b} with `dotted`
    bool dotted = false;

    [[nodiscard]] bool isSymbol(QStringView name) const { return kind == Kind::symbol && text == name; }
    [[nodiscard]] bool headedBy(QStringView name) const { return kind == Kind::list && !items.empty() && items[0].isSymbol(name); }
};

Form symbolForm(const QString& name)
{
    return {Form::Kind::symbol, name, {}, false};
}

Form stringForm(const QString& value)
{
    return {Form::Kind::string, value, {}, false};
}

bool isSymbolChar(QChar c)
{
    return !c.isSpace() && c != u'(' && c != u')' && c != u'[' && c != u']' && c != u'"' && c != u'\'' && c != u';'
        && c != u'`' && c != u',';
}

// A recursive reader: form() picks the kind by the first character, and list() and wrapped() call
// it again for their parts. Broken input raises no error; it gives `other` forms or a list that
// ends early. Names and strings are copied into the forms, but the text itself is only viewed and
// must outlive the parser.
class LispParser {
public:
    LispParser(QStringView text, ShellStartupText::Budget& budget) : text_(text), budget_(budget) {}

    // The next top-level form; none at the end or once the budget is spent.
    std::optional<Form> next()
    {
        skipBlanks();
        if (at_ >= text_.size() || budget_.exhausted)
            return std::nullopt;
        // The node limit is counted afresh for each top-level form, while the budget runs on
        // through the whole text.
        nodes_ = 0;
        return form(0);
    }

private:
    void skipBlanks()
    {
        while (at_ < text_.size()) {
            if (text_[at_].isSpace()) {
                ++at_;
            } else if (text_[at_] == u';') {
                // The newline itself is left for the next pass, which takes it as a space.
                const qsizetype end = text_.indexOf(u'\n', at_);
                at_ = end < 0 ? text_.size() : end;
            } else if (text_.sliced(at_).startsWith(u"#|")) {
                // The search starts after the opening two characters, so that the bar in `#|#`
                // does not serve to close the comment it opens. A comment left open runs to the
                // end of the text.
                const qsizetype end = text_.indexOf(u"|#", at_ + 2);
                at_ = end < 0 ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    bool spend()
    {
        // Passing the limit marks the shared budget exhausted, which next() and list() check
        // before going on, so an oversized form ends the whole reading and not just itself.
        if (++nodes_ > formNodesLimit)
            budget_.exhausted = true;
        return EditorOptionText::spendCommand(budget_);
    }

    // The list has two items even when the text ends after the mark, as form() then gives an
    // `other` form for the second.
    Form wrapped(const char* head, int depth)
    {
        Form list{Form::Kind::list, {}, {symbolForm(QLatin1String(head))}, false};
        list.items.push_back(form(depth + 1));
        return list;
    }

    // Unless the text has ended or the budget refuses the form, at least one character is consumed
    // here; list() relies on that to get on.
    Form form(int depth)
    {
        skipBlanks();
        if (at_ >= text_.size() || !spend())
            return {};
        const QChar c = text_[at_];
        if (c == u'\'') {
            ++at_;
            return wrapped("quote", depth);
        }
        if (c == u'`') {
            ++at_;
            return wrapped("`", depth);
        }
        if (c == u',') {
            // `,` and `,@` get the same head, so a spliced value stands as one item of the list
            // around it.
            at_ += at_ + 1 < text_.size() && text_[at_ + 1] == u'@' ? 2 : 1;
            return wrapped(",", depth);
        }
        if (c == u'#' && at_ + 1 < text_.size() && text_[at_ + 1] == u'\'') {
            at_ += 2;
            return wrapped("function", depth);
        }
        if (c == u'"')
            return string();
        if (c == u'(' || c == u'[')
            return depth >= lispDepthLimit ? skipped() : list(depth);
        // list() takes its own closing bracket before it calls form(), so one that arrives here
        // stands at top level or is of the other kind: `(a ] b)` is read as three items, the
        // middle one `other`.
        if (c == u')' || c == u']') {
            ++at_; // one too many: past it
            return {};
        }
        if (c == u'?') {
            // The character has to be passed together with its mark, or ?( would open a list and
            // ?" a string. This can carry at_ beyond the end of the text, which is why the ends
            // are tested with >= and not with ==.
            at_ += at_ + 2 < text_.size() && text_[at_ + 1] == u'\\' ? 3 : 2; // a character: ?a, ?\(
            return {};
        }
        const qsizetype start = at_;
        while (at_ < text_.size() && isSymbolChar(text_[at_]))
            at_ += text_[at_] == u'\\' ? 2 : 1;
        // A backslash as the last character has moved at_ one past the end, where the slice below
        // would be out of range.
        at_ = std::min(at_, text_.size());
        if (at_ == start) {
            ++at_;
            return {};
        }
        return symbolForm(text_.sliced(start, at_ - start).toString());
    }

    // Entered on the opening quote. A backslash before a newline joins the lines and adds nothing,
    // \n and \t become their characters, and any other escaped character stands for itself, which
    // covers \" and \\. A string left open takes the rest of the text, and at_ then ends one past
    // its size.
    Form string()
    {
        QString value;
        for (++at_; at_ < text_.size() && text_[at_] != u'"'; ++at_) {
            if (text_[at_] == u'\\' && at_ + 1 < text_.size()) {
                const QChar next = text_[++at_];
                if (next != u'\n')
                    value += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
            } else {
                value += text_[at_];
            }
        }
        ++at_;
        return stringForm(value);
    }

    // A list cut off by the end of the text or by the budget is returned with the items read so
    // far, so the settings before the cut still count.
    Form list(int depth)
    {
        const QChar close = text_[at_] == u'(' ? u')' : u']';
        ++at_;
        Form list{Form::Kind::list, {}, {}, false};
        for (;;) {
            skipBlanks();
            if (at_ >= text_.size() || budget_.exhausted)
                return list;
            if (text_[at_] == close) {
                ++at_;
                return list;
            }
            // Only a dot standing alone marks a pair; `.5` and `.emacs` go on to form() as
            // symbols. The tail is kept as one item and not merged into the list: `(a . (b c))`
            // has the two items a and (b c).
            if (text_[at_] == u'.' && at_ + 1 < text_.size() && !isSymbolChar(text_[at_ + 1])) {
                ++at_;
                list.dotted = true;
                continue;
            }
            list.items.push_back(form(depth + 1));
        }
    }

    // A form nested past the limit: read past, its brackets counted, strings and comments skipped.
    Form skipped()
    {
        // Entered on the opening bracket, so the count reaches 1 before it can fall back to 0: for
        // `((a) b)` it goes 1, 2, 1, 0. Round and square brackets are counted alike.
        int open = 0;
        while (at_ < text_.size()) {
            const QChar c = text_[at_];
            if (c == u'"') {
                // Only the move past the string matters; a bracket inside it must not be counted.
                static_cast<void>(string());
                continue;
            }
            if (c == u';' || text_.sliced(at_).startsWith(u"#|")) {
                skipBlanks();
                continue;
            }
            if (c == u'?') {
                at_ += at_ + 2 < text_.size() && text_[at_ + 1] == u'\\' ? 3 : 2;
                continue;
            }
            ++at_;
            if (c == u'(' || c == u'[')
                ++open;
            else if ((c == u')' || c == u']') && --open == 0)
                break;
        }
        return {};
    }

    QStringView text_;
    ShellStartupText::Budget& budget_;
    qsizetype at_ = 0;
    int nodes_ = 0;
};

// What a variable of Emacs's records keeps, and how its value names the place.
enum class ValueShape {
    file,         // a file
    folder,       // a folder
    prefix,       // a file name's prefix: its folder
    alist,        // ((regexp . folder) ...)
    transforms,   // ((regexp replacement [uniquify]) ...): the replacement's folder
    emacsFolder,  // user-emacs-directory: the places below it the packages use when nothing moves them
};

// A variable to watch for. `keeps` goes unused for the emacsFolder shape, as place() names what
// each of that folder's places keeps.
struct RecordVariable {
    const char* name;
    Keeps keeps;
    ValueShape shape;
};

// recordVariable() matches these names whole, while namesARecordVariable() looks for them anywhere
// in a text, so a new row serves both. Its shape must be one that place() handles.
constexpr RecordVariable recordVariables[] = {
    {"savehist-file", Keeps::history, ValueShape::file},
    {"eshell-history-file-name", Keeps::history, ValueShape::file},
    {"undo-tree-history-directory-alist", Keeps::undo, ValueShape::alist},
    {"undo-fu-session-directory", Keeps::undo, ValueShape::folder},
    {"auto-save-file-name-transforms", Keeps::swap, ValueShape::transforms},
    {"auto-save-list-file-prefix", Keeps::swap, ValueShape::prefix},
    {"backup-directory-alist", Keeps::backup, ValueShape::alist},
    {"user-emacs-directory", Keeps::history, ValueShape::emacsFolder},
};

// The row belongs to the static table, so the pointer stays valid; null means the variable keeps
// no record.
const RecordVariable* recordVariable(QStringView name)
{
    const auto found = std::find_if(std::begin(recordVariables), std::end(recordVariables),
                                    [&](const RecordVariable& row) { return name == QLatin1String(row.name); });
    return found == std::end(recordVariables) ? nullptr : found;
}

// Forms that take their names unevaluated, in pairs: (setq a "x" b "y").
bool isSetter(const Form& head)
{
    static const QStringList setters{QStringLiteral("setq"), QStringLiteral("setq-default"), QStringLiteral("setq-local"),
                                     QStringLiteral("setopt"), QStringLiteral("csetq"), QStringLiteral("setf")};
    return head.kind == Form::Kind::symbol && setters.contains(head.text);
}

// Functions, whose name argument is evaluated like any other and so comes quoted: (set 'a "x").
bool isQuotedSetter(const Form& head)
{
    static const QStringList setters{QStringLiteral("set"), QStringLiteral("set-default"), QStringLiteral("customize-set-variable"),
                                     QStringLiteral("customize-set-value")};
    return head.kind == Form::Kind::symbol && setters.contains(head.text);
}

// One reading of an init file: the strings its variables were set to, and what it found.
class EmacsReader {
public:
    EmacsReader(const Variables& environment, ShellStartupText::Budget& budget) : environment_(environment), budget_(budget)
    {
        // Put in directly and not through assign(): paths built on the default folder can then be
        // told, but the default itself is not reported as a place the file set.
        strings_.insert(QStringLiteral("user-emacs-directory"), QStringLiteral("~/.emacs.d/"));
    }

    // Each form is walked before the next one is parsed, so one tree is held at a time and a
    // variable is known to the forms after it. The result is moved out, so a reader serves for one
    // text.
    Found read(QStringView text)
    {
        LispParser parser(text, budget_);
        while (const std::optional<Form> form = parser.next())
            walk(*form);
        return std::move(found_);
    }

private:
    // A form where it stands: a setting is taken, and any other form's parts are read in turn.
    void walk(const Form& form)
    {
        // Quoted lists are data, and a setq inside one sets nothing. Backquoted and #' forms are
        // still walked, which is how the body of #'(lambda ...) is reached.
        if (form.kind != Form::Kind::list || form.items.empty() || form.headedBy(u"quote"))
            return;
        const Form& head = form.items[0];
        if (isSetter(head)) {
            // Each value is evaluated after the pair before it was assigned, so in (setq a "/x" b
            // a) b becomes "/x". A last name without a value is left out.
            for (size_t i = 1; i + 1 < form.items.size(); i += 2)
                assign(form.items[i], evaluate(form.items[i + 1]));
        } else if (isQuotedSetter(head) && form.items.size() > 2) {
            assign(evaluate(form.items[1]), evaluate(form.items[2]));
        } else if (head.isSymbol(u"custom-set-variables") || head.isSymbol(u"custom-theme-set-variables")) {
            for (size_t i = 1; i < form.items.size(); ++i) {
                // Two evaluations: this one strips the quote from '(name value), the next works
                // out the value, which is an expression of its own and may be quoted again. The
                // theme's name that custom-theme-set-variables takes first is no list and is
                // passed over.
                const Form entry = evaluate(form.items[i]);
                if (entry.kind == Form::Kind::list && entry.items.size() > 1)
                    assign(entry.items[0], evaluate(entry.items[1]));
            }
        } else if (head.isSymbol(u"use-package")) {
            usePackage(form);
        } else if ((head.isSymbol(u"load") || head.isSymbol(u"load-file")) && form.items.size() > 1) {
            loaded(evaluate(form.items[1]), head.isSymbol(u"load"));
        } else {
            // The bindings are assigned before the body is walked, so that the body sees them.
            // Nothing undoes them afterwards: strings_ has no scopes, and a name bound here keeps
            // its value until it is assigned again.
            if ((head.isSymbol(u"let") || head.isSymbol(u"let*")) && form.items.size() > 1)
                bind(form.items[1]);
            for (const Form& item : form.items)
                walk(item);
        }
    }

    // use-package's :custom entries are (name value [doc]); its other parts (:config, :init, :hook)
    // are forms read where they stand.
    void usePackage(const Form& form)
    {
        bool custom = false;
        // Starts at 2, past use-package and the package's name. A keyword holds for all items up
        // to the next one, so in `:custom (a "x") (b "y") :config (setq c "z")` a and b are
        // assigned as entries and the setq is walked.
        for (size_t i = 2; i < form.items.size(); ++i) {
            const Form& item = form.items[i];
            if (item.kind == Form::Kind::symbol && item.text.startsWith(u':'))
                custom = item.text == QLatin1String(":custom");
            else if (custom && item.kind == Form::Kind::list && item.items.size() > 1 && item.items[0].kind == Form::Kind::symbol)
                assign(item.items[0], evaluate(item.items[1]));
            else
                walk(item);
        }
    }

    // (let ((name value) ...) ...): the strings bound, for the body's forms.
    void bind(const Form& bindings)
    {
        for (const Form& binding : bindings.items) {
            if (binding.kind == Form::Kind::list && binding.items.size() > 1 && binding.items[0].kind == Form::Kind::symbol)
                assign(binding.items[0], evaluate(binding.items[1]));
        }
    }

    // With `load`, a path "/x/init" is handed over as "/x/init" and "/x/init.el", as either may be
    // the file meant; load-file names its file exactly. A path that cannot be expanded goes on as
    // written, and a name that is no string is dropped.
    void loaded(const Form& file, bool mayOmitExtension)
    {
        if (file.kind != Form::Kind::string)
            return;
        const QString path = EditorOptionText::expandedPath(file.text, environment_).value_or(file.text);
        found_.sourced.append(path);
        if (mayOmitExtension && !path.endsWith(QLatin1String(".el")))
            found_.sourced.append(path + QLatin1String(".el"));
    }

    // Every kind of setting ends here. The places of an earlier setting are not taken back, so a
    // record variable set twice is placed both times.
    void assign(const Form& name, const Form& value)
    {
        if (name.kind != Form::Kind::symbol)
            return;
        const RecordVariable* variable = recordVariable(name.text);
        if (value.kind == Form::Kind::string)
            strings_.insert(name.text, value.text);
        else
            strings_.remove(name.text);
        if (variable)
            place(*variable, value);
    }

    void place(const RecordVariable& variable, const Form& value)
    {
        const QString name = QLatin1String(variable.name);
        const auto add = [&](Keeps keeps, const QString& path) {
            EditorOptionText::addPlaces({keeps, name, false, false}, path, environment_, found_);
        };
        // Each entry is judged alone, so one that cannot be followed adds the variable's name to
        // `unfollowed` without costing the others their places. For a transform to "~/.saves/x"
        // the place is "~/.saves".
        if (value.kind == Form::Kind::list && (variable.shape == ValueShape::alist || variable.shape == ValueShape::transforms)) {
            for (const Form& entry : value.items) {
                const Form target = entryTarget(entry, variable.shape);
                if (target.kind == Form::Kind::string)
                    add(variable.keeps, variable.shape == ValueShape::transforms ? folderOf(target.text) : target.text);
                else
                    found_.unfollowed.append(name);
            }
            return;
        }
        if (value.kind != Form::Kind::string) {
            // nil turns the variable off: there is no place to report and nothing was missed.
            if (!value.isSymbol(u"nil"))
                found_.unfollowed.append(name);
            return;
        }
        switch (variable.shape) {
        case ValueShape::file:
        case ValueShape::folder:
            add(variable.keeps, value.text);
            break;
        case ValueShape::prefix:
            // A prefix such as "~/saves/.s-" gives the folder "~/saves".
            add(variable.keeps, folderOf(value.text));
            break;
        case ValueShape::emacsFolder:
            // The value often ends in a slash already, as the default does; the doubled slash
            // names the same path.
            add(Keeps::history, value.text + QLatin1String("/history"));
            add(Keeps::history, value.text + QLatin1String("/eshell/history"));
            add(Keeps::swap, value.text + QLatin1String("/auto-save-list"));
            break;
        case ValueShape::alist:
        case ValueShape::transforms:
            // A plain string where a list belongs names no place the reading could take.
            found_.unfollowed.append(name);
            break;
        }
    }

    // The folder of an alist's entry (regexp . folder), or the replacement of a transform's
    // (regexp replacement [uniquify]); evaluated, as a backquoted list may compute it.
    Form entryTarget(const Form& entry, ValueShape shape)
    {
        if (entry.kind != Form::Kind::list || entry.items.size() < 2)
            return {};
        // ("." "~/b") is refused where ("." . "~/b") is taken: without the dot, the rest of the
        // entry is a list and not the folder's string.
        if (shape == ValueShape::alist && !entry.dotted)
            return {};
        return evaluate(entry.items[1]);
    }

    // Cut before the last slash: "/a/b" gives "/a". The minimum of 1 keeps the root for "/b", and
    // a path without a slash has no folder and gives an empty string.
    static QString folderOf(const QString& path)
    {
        const qsizetype slash = path.lastIndexOf(u'/');
        return slash < 0 ? QString() : path.left(std::max<qsizetype>(slash, 1));
    }

    // The value of a form, where it can be told: a string, or quoted data (backquoted data with its
    // unquoted parts evaluated); anything else is of kind `other`.
    Form evaluate(const Form& form)
    {
        switch (form.kind) {
        case Form::Kind::string:
            return form;
        case Form::Kind::symbol: {
            // The strings seen so far are asked first; of the rest, nil and t stand for themselves
            // and other names cannot be told.
            const auto value = strings_.constFind(form.text);
            if (value != strings_.constEnd())
                return stringForm(*value);
            return form.text == QLatin1String("nil") || form.text == QLatin1String("t") ? form : Form{};
        }
        case Form::Kind::other:
            return {};
        case Form::Kind::list:
            break;
        }
        if (form.items.empty() || form.items[0].kind != Form::Kind::symbol)
            return {};
        const QString& head = form.items[0].text;
        if (head == QLatin1String("quote"))
            return form.items.size() > 1 ? form.items[1] : Form{};
        if (head == QLatin1String("`"))
            return form.items.size() > 1 ? quasi(form.items[1]) : Form{};
        std::vector<Form> arguments;
        // Arguments are worked out before the function is looked at, so nested calls resolve from
        // the inside out. One that cannot be told stays in its position as `other`, since call()
        // picks arguments by index.
        for (size_t i = 1; i < form.items.size(); ++i)
            arguments.push_back(evaluate(form.items[i]));
        return call(head, arguments);
    }

    // Data stays as written except where a comma marks a form to evaluate: with d as "/b", `(("."
    // . ,d)) becomes (("." . "/b")). The copy keeps `dotted`, which entryTarget() needs.
    Form quasi(const Form& data)
    {
        if (data.headedBy(u","))
            return data.items.size() > 1 ? evaluate(data.items[1]) : Form{};
        if (data.kind != Form::Kind::list)
            return data;
        Form list = data;
        for (Form& item : list.items)
            item = quasi(item);
        return list;
    }

    // A string argument's text, an unknown part for any other.
    static QString textOf(const std::vector<Form>& arguments, size_t index)
    {
        if (index < arguments.size() && arguments[index].kind == Form::Kind::string)
            return arguments[index].text;
        return QString(SettingsValue::unknown);
    }

    // A string made of the pieces, as a value grows: one past ShellStartupText::valueLimit, or made
    // once the budget is spent, cannot be told (a file that doubles a value form after form costs a
    // bounded reading).
    Form joined(std::initializer_list<QStringView> pieces)
    {
        QString value;
        for (const QStringView piece : pieces) {
            if (!EditorOptionText::appendWithin(value, piece, budget_))
                return {};
        }
        return stringForm(value);
    }

    // Stands in for the few functions that build paths or lists. Where a string is put together,
    // an argument that cannot be told becomes an unknown part, so the rest of the path is still
    // kept.
    Form call(const QString& name, const std::vector<Form>& arguments)
    {
        if (name == QLatin1String("concat") || name == QLatin1String("file-name-concat")) {
            const bool path = name == QLatin1String("file-name-concat");
            QString value;
            for (size_t i = 0; i < arguments.size(); ++i) {
                if (arguments[i].isSymbol(u"nil"))
                    continue;
                // A slash goes in only between parts that lack one: "a", "b/" and "c" give
                // "a/b/c". An empty start gets none, as that would make a relative path absolute.
                if (path && !value.isEmpty() && !value.endsWith(u'/'))
                    value += u'/';
                if (!EditorOptionText::appendWithin(value, textOf(arguments, i), budget_))
                    return {};
            }
            return stringForm(value);
        }
        if (name == QLatin1String("expand-file-name")) {
            const QString file = textOf(arguments, 0);
            // An absolute file, or one starting with ~, ignores the folder argument. "h" with the
            // folder "~/x" gives "~/x/h"; with no folder it depends on Emacs's current directory,
            // so an unknown part is put before it.
            if (file.startsWith(u'/') || file.startsWith(u'~'))
                return stringForm(file);
            if (arguments.size() < 2)
                return joined({QString(SettingsValue::unknown), file});
            const QString folder = textOf(arguments, 1);
            return folder.endsWith(u'/') ? joined({folder, file}) : joined({folder, u"/", file});
        }
        if (name == QLatin1String("locate-user-emacs-file"))
            return joined({strings_.value(QStringLiteral("user-emacs-directory")), u"/", textOf(arguments, 0)});
        if (name == QLatin1String("no-littering-expand-var-file-name"))
            return joined({strings_.value(QStringLiteral("user-emacs-directory")), u"/var/", textOf(arguments, 0)});
        if (name == QLatin1String("getenv")) {
            const auto value = environment_.constFind(textOf(arguments, 0));
            // An unset variable is `other`, not an empty string, so that a path built on it shows
            // an unknown part.
            return value == environment_.constEnd() ? Form{} : stringForm(*value);
        }
        if (name == QLatin1String("file-name-as-directory"))
            return joined({textOf(arguments, 0), u"/"});
        static const QStringList sameFile{QStringLiteral("convert-standard-filename"), QStringLiteral("file-truename"),
                                          QStringLiteral("abbreviate-file-name"), QStringLiteral("directory-file-name"),
                                          QStringLiteral("substitute-in-file-name"), QStringLiteral("identity")};
        // Passed on untouched, whatever its kind; these functions are taken to change how a path
        // is spelt, not the place it names.
        if (sameFile.contains(name) && !arguments.empty())
            return arguments[0];
        if (name == QLatin1String("list") || name == QLatin1String("cons")) {
            // `cons` sets `dotted`, so (cons "." "/b") passes as an alist's entry. A cons onto an
            // untold list has two items, the new entry and an `other`: the entry gives its place
            // and the other one lands in `unfollowed`.
            Form list{Form::Kind::list, {}, arguments, name == QLatin1String("cons")};
            return list;
        }
        return {};
    }

    const Variables& environment_;
    ShellStartupText::Budget& budget_;
    QHash<QString, QString> strings_; // the variables set to strings, by name
    Found found_;
};

} // namespace

namespace EmacsSettingsText {

// A plain search of the text, cheaper than parsing it. It also finds a name in a comment or inside
// a longer name, so yes means only that reading may pay off; no does not rule out files that the
// text loads.
bool namesARecordVariable(QStringView text)
{
    return std::any_of(std::begin(recordVariables), std::end(recordVariables),
                       [&](const RecordVariable& row) { return text.contains(QLatin1String(row.name)); });
}

EditorSettingsText::Found read(QStringView text, const ShellStartupText::Variables& environment, ShellStartupText::Budget* budget)
{
    ShellStartupText::Budget own;
    ShellStartupText::Budget& spent = budget ? *budget : own;
    // The size of the text is charged before any parsing; when the budget refuses it, the result
    // is empty. A caller that passes its own budget spreads it over several files, otherwise this
    // text gets a fresh one.
    if (!EditorOptionText::spend(spent, text.size()))
        return {};
    return EmacsReader(environment, spent).read(text);
}

} // namespace EmacsSettingsText
