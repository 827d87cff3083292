/*
 * Turns an uninstall plan into a manifest, has pkexec run the root-side helper on it, and maps the
 * helper's printed lines back to one outcome for each removal. The list from removals() ties the
 * two ends together: a removal's position in it is the index in the manifest and in the answer, so
 * the same list must build the one and read the other. A problem that stops the run as a whole,
 * such as a missing helper or a dismissed dialog, gives every removal the same outcome. A manifest
 * without root work never starts the helper. The permission tests at the end tell from an
 * exception whether missing rights caused it.
 */
#include "NimbraCore/Uninstaller/Removal/PrivilegedUninstallRunner.h"

#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedRunFolder.h"

#include <QDir>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace PrivilegedUninstallRunner {

namespace {

using Action = PrivilegedUninstallManifest::Action;
using Line = PrivilegedUninstallManifest::Line;

// A relative path, or one that the manifest's format cannot carry as a field, is turned down
// before anything is written.
bool isWritablePath(const FileURL& url)
{
    return url.isAbsolute() && PrivilegedUninstallManifest::isWritableField(url.native());
}

// The entry's type and owner as the user sees it now, and the identity its search found, for the
// helper to compare against; none when the identity cannot be written.
std::optional<std::vector<std::string>> describedEntry(const FileURL& url, const std::optional<ItemIdentity>& identity)
{
    const auto identityField = PrivilegedUninstallManifest::identityField(identity);
    if (!identityField)
        return std::nullopt;
    struct stat st {};
    // ENOENT and ENOTDIR both mean that nothing is at the path. Any other failure, such as a
    // folder the user may not search, is written as "unknown" with owner 0 and does not end the
    // manifest.
    if (::lstat(url.c_str(), &st) != 0)
        return std::vector<std::string>{url.native(), (errno == ENOENT || errno == ENOTDIR) ? "missing" : "unknown", "0",
                                        *identityField};
    const char* kind = S_ISREG(st.st_mode) ? "file" : S_ISDIR(st.st_mode) ? "folder" : S_ISLNK(st.st_mode) ? "link" : "other";
    return std::vector<std::string>{url.native(), kind, std::to_string(st.st_uid), *identityField};
}

// True for a bundle that no package manager owns, which therefore goes by its path. buildManifest
// and run() both ask this, so that they agree on which bundle is left in place when the trash was
// wanted.
bool deletesBundleByPath(const PrivilegedUninstallPlan& plan)
{
    return plan.removeBundleURL && !plan.bundlePackage;
}

std::optional<Line> bundleLine(const PrivilegedUninstallPlan& plan)
{
    // removeBundleURL must be set. appendRemovals comes here only for index 0 of a plan that has
    // one, which is why the lines below carry a fixed 0.
    const FileURL& entry = *plan.removeBundleURL;
    if (!plan.bundlePackage) {
        auto fields = describedEntry(entry, std::nullopt);
        // With further parts in the plan the bundle is one part among them and gets their action;
        // alone it is a plain removal.
        const Action action = plan.appParts.empty() ? Action::remove : Action::removePart;
        return fields ? std::optional(Line{0, action, std::move(*fields)}) : std::nullopt;
    }
    // The package's name is judged with the others once every line is written (invalidPackageName).
    const bool debian = plan.bundlePackage->manager == PrivilegedPackageRemoval::Manager::debian;
    return Line{0, Action::removePackage, {debian ? "deb" : "snap", plan.bundlePackage->name.toStdString(), entry.native()}};
}

// Units are no removals, so their lines carry a plain 0 and not a position in the list. One path
// that cannot be written fails the whole manifest; lines already added do no harm, as the caller
// then drops it.
bool appendStops(PrivilegedUninstallManifest& manifest, const std::vector<FileURL>& units, Action action)
{
    for (const FileURL& unit : units) {
        if (!isWritablePath(unit))
            return false;
        manifest.lines.push_back({0, action, {unit.native()}});
    }
    return true;
}

// A package only the application needs goes in its package manager's run: a Debian package with a
// Debian package, a snap with a snap.
std::optional<Line> dependencyLine(const PrivilegedUninstallPlan& plan, int index, const QString& name)
{
    // Without a package of the application there is no package manager's run to join, and the
    // empty result makes the whole manifest fail.
    if (!plan.bundlePackage)
        return std::nullopt;
    const bool debian = plan.bundlePackage->manager == PrivilegedPackageRemoval::Manager::debian;
    return Line{index, Action::removeDependency, {debian ? "deb" : "snap", name.toStdString()}};
}

// A package approved to go with a Debian package's application, with the launcher it installs (the
// application's, or another's that goes too) or the program it holds.
std::optional<Line> alongsideLine(const PrivilegedUninstallPlan& plan, int index, const PlannedPackage& package)
{
    if (!plan.bundlePackage || plan.bundlePackage->manager != PrivilegedPackageRemoval::Manager::debian)
        return std::nullopt;
    // The application's own launcher comes before another application's. Either one must be
    // writable, and so must the program, whichever of them ends up in the line.
    const std::optional<FileURL>& launcher = package.launcher ? package.launcher : package.otherLauncher;
    if ((launcher && !isWritablePath(*launcher)) || (package.program && !isWritablePath(*package.program)))
        return std::nullopt;
    // A package that holds a program and also installs the application's launcher goes by the
    // launcher. With a program but no such launcher it goes by the program, even when
    // otherLauncher is set.
    if (package.program && !package.launcher)
        return Line{index, Action::removeProgram, {"deb", package.name.toStdString(), package.program->native()}};
    return Line{index, Action::removeWith,
                {"deb", package.name.toStdString(), launcher ? launcher->native() : PrivilegedUninstallManifest::noLauncher}};
}

bool appendRemovals(PrivilegedUninstallManifest& manifest, const PrivilegedUninstallPlan& plan,
                    const std::vector<PrivilegedRemoval>& removals)
{
    // Finds the groups by counting back from the end, so the list must come from removals() for
    // this same plan. With a bundle, 1 part, 2 targets, 1 purge target, 1 exclusive package and 2
    // packages alongside there are 8 removals: firstAlongside is 6, firstDependency 5, firstPurged
    // 4 and firstTarget 2. An empty group makes two of these bounds equal, and its branch is then
    // not taken.
    const std::size_t firstAlongside = removals.size() - plan.packagesAlongside.size();
    const std::size_t firstDependency = firstAlongside - plan.exclusivePackages.size();
    const std::size_t firstPurged = firstDependency - plan.purgeTargets.size();
    const std::size_t firstTarget = (plan.removeBundleURL ? 1 : 0) + plan.appParts.size();
    for (std::size_t i = 0; i < removals.size(); ++i) {
        // The tests run from the last group to the first, so each needs only a lower bound.
        // Swapping them would give later groups the action of an earlier one.
        if (i >= firstAlongside) {
            const auto line = alongsideLine(plan, int(i), plan.packagesAlongside[i - firstAlongside]);
            if (!line)
                return false;
            manifest.lines.push_back(*line);
            continue;
        }
        if (i >= firstDependency) {
            const auto line = dependencyLine(plan, int(i), removals[i].name);
            if (!line)
                return false;
            manifest.lines.push_back(*line);
            continue;
        }
        // The exclusive packages and those alongside have left the loop by now: their url is not
        // part of their lines, so it need not be writable.
        if (!isWritablePath(removals[i].url))
            return false;
        // A purge target's line carries its path and identity, without the type and owner that the
        // other paths get from describedEntry.
        if (i >= firstPurged) {
            const auto identity = PrivilegedUninstallManifest::identityField(removals[i].identity);
            if (!identity)
                return false;
            manifest.lines.push_back({int(i), Action::purgedFile, {removals[i].url.native(), *identity}});
            continue;
        }
        // Without a bundle, index 0 is an ordinary part or target and is handled here too. In the
        // example above, index 1 becomes removePart and indexes 2 and 3 become remove.
        if (i > 0 || !plan.removeBundleURL) {
            auto fields = describedEntry(removals[i].url, removals[i].identity);
            if (!fields)
                return false;
            manifest.lines.push_back({int(i), i < firstTarget ? Action::removePart : Action::remove, std::move(*fields)});
            continue;
        }
        const auto line = bundleLine(plan);
        if (!line)
            return false;
        // A bundle that goes by its path gets no line when the trash was wanted. It keeps index 0
        // in the list all the same, and run() gives it its outcome. A package is removed whether
        // or not permanentlyDelete is set.
        if (line->action == Action::removePackage || plan.permanentlyDelete)
            manifest.lines.push_back(*line);
    }
    return true;
}

// A name that is no Debian package name is left out and the others go on, unlike an unwritable
// path, which ends the whole manifest. Purges answer to no removal in the list, so their index is
// a plain 0.
void appendPurges(PrivilegedUninstallManifest& manifest, const QStringList& packages)
{
    for (const QString& package : packages) {
        if (isSafePkgID(package))
            manifest.lines.push_back({0, Action::purge, {package.toStdString()}});
    }
}

// Decides only which message the user reads when pkexec could not put its question.
bool removesPackage(const PrivilegedUninstallManifest& manifest)
{
    return std::any_of(manifest.lines.begin(), manifest.lines.end(), [](const Line& line) {
        return line.action == Action::removePackage || line.action == Action::purge;
    });
}

// What pkexec says when it could not put the question to anyone: no agent in the session, or no
// polkit authority on the system bus.
bool couldNotAsk(const QString& problem)
{
    // The exit status is 127 here as it is for a refusal, so only the wording tells them apart.
    // Parts of the messages are matched, without regard to case, because pkexec puts other text
    // around them.
    for (const char* sign : {"no authentication agent", "error getting authority", "error initializing authority",
                             "error checking for authorization", "could not connect"}) {
        if (problem.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// pkexec's own failures: 126 when the user dismissed the dialog, 127 when authorization was
// refused or could not be asked for. The helper itself never ends with either status. pkexec's
// own words are for developers; the user reads what happened and what to do.
std::optional<std::vector<CleanupItemOutcome>> authorizationOutcome(const ProcessOutput& output,
                                                                    const std::vector<PrivilegedRemoval>& removals,
                                                                    bool package)
{
    if (output.exitCode == 126)
        return uniformOutcomes(removals, OutcomeStatus::skipped, QString::fromLatin1(cancelledMessage));
    // Any other status, 0 included, gives no outcome here, and the caller goes on to read the
    // helper's answer.
    if (output.exitCode != 127)
        return std::nullopt;
    const QString problem = output.stderrText.trimmed();
    // Tested before the refusal below, so that a text with signs of both counts as a question
    // never put: the removals have then failed, and were not skipped by the user's choice.
    if (couldNotAsk(problem))
        return uniformOutcomes(removals, OutcomeStatus::failed,
                               QString::fromLatin1(package ? cannotAskForPackageMessage : cannotAskMessage));
    if (problem.isEmpty() || problem.contains(QLatin1String("not authorized"), Qt::CaseInsensitive)
        || problem.contains(QLatin1String("dismissed"), Qt::CaseInsensitive))
        return uniformOutcomes(removals, OutcomeStatus::skipped, QString::fromLatin1(cancelledMessage));
    // Words that fit no known case are shown to the user, but only their first line.
    return uniformOutcomes(removals, OutcomeStatus::failed, problem.section(QLatin1Char('\n'), 0, 0).trimmed());
}

QString describeError(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const ProcessRunnerError*>(&error))
        return failure->errorDescription();
    return QString::fromUtf8(error.what());
}

ProcessRunOptions pkexecOptions(const FileURL& helper, const PrivilegedRunFolder& folder, std::uint32_t userID)
{
    ProcessRunOptions options;
    options.executableURL = FileURL::fromNative(AdministratorPlaces::pkexec);
    // The helper runs as root and is told through --uid which user the run is for. The order of
    // the arguments matters in one place: pkexec takes the first as the program and passes on the
    // rest.
    options.arguments = {helper.native(),          "--uid",  std::to_string(userID), "--manifest",
                         folder.manifest().native(), "--sha256", folder.sha256()};
    // The dialog waits for the user, and the helper for its tools: no limit.
    options.timeout = std::chrono::duration<double>(std::numeric_limits<double>::infinity());
    return options;
}

// The helper's answer as it comes, line by line: what it says of its wait goes to the watch, and
// the whole answer is kept for the outcomes.
class StreamedAnswer {
public:
    explicit StreamedAnswer(const PackageManagerWatch& watch) : watch_(watch) {}

    // A chunk may end anywhere, so an unfinished line waits behind read_ until its newline
    // arrives. Given "a\nbc" and then "d\n", the first call handles "a" and leaves read_ at 2, and
    // the second handles "bcd".
    void take(QByteArrayView chunk)
    {
        answer_.append(chunk.data(), chunk.size());
        for (std::size_t end = answer_.find('\n', read_); end != std::string::npos; end = answer_.find('\n', read_)) {
            // The view points into answer_ and is valid only until the next append, which may move
            // the buffer.
            const std::string_view line(answer_.data() + read_, end - read_);
            read_ = end + 1;
            if (const auto waiting = PrivilegedUninstallManifest::parseWaitLine(line))
                tell(*waiting);
        }
    }
    // The helper has ended: a wait it left open is over.
    void finish()
    {
        if (waiting_)
            tell(std::nullopt);
    }
    // Decoded as a whole at the end, since a chunk may split a character of several bytes.
    [[nodiscard]] QString text() const { return QString::fromUtf8(answer_); }

private:
    // An empty holder means that the wait is over. waiting_ remembers the last state, so finish()
    // reports an end only where one is still due.
    void tell(const std::optional<DpkgLock::Holder>& holder)
    {
        waiting_ = holder.has_value();
        if (watch_.onWaiting)
            watch_.onWaiting(holder);
    }

    // Held by reference, so the watch must outlive this object.
    const PackageManagerWatch& watch_;
    std::string answer_;
    std::size_t read_ = 0;
    bool waiting_ = false;
};

std::vector<CleanupItemOutcome> runHelper(const PrivilegedUninstallManifest& manifest,
                                          const std::vector<PrivilegedRemoval>& removals, const Environment& environment,
                                          const PackageManagerWatch& watch)
{
    // Comes before the run folder, so no manifest is written when there is no helper to read it.
    const PrivilegedHelperLocator::Lookup lookup = environment.locateHelper();
    if (!lookup.helper)
        return uniformOutcomes(removals, OutcomeStatus::failed, lookup.problem);
    // Declared outside the try block so that it outlives both the process and the stop callback,
    // which refers to it.
    PrivilegedRunFolder folder;
    if (const auto problem = folder.create(environment.temporaryFolder, manifest.text()))
        return uniformOutcomes(removals, OutcomeStatus::failed, *problem);
    ProcessOutput output;
    try {
        // Never stopped from here (see the header): a stop only asks the helper to start no package
        // manager any more. The callback ends before the folder goes.
        const std::stop_callback cancel(watch.stop, [&folder] { folder.requestCancel(); });
        const ProcessRunOptions options = pkexecOptions(*lookup.helper, folder, environment.userID);
        if (environment.streamRunner) {
            StreamedAnswer answer(watch);
            output = environment.streamRunner(options, [&answer](QByteArrayView chunk) {
                answer.take(chunk);
                return true;
            }, std::stop_token());
            answer.finish();
            // Puts the collected text where the plain runner leaves its own, so the code below
            // reads both the same way.
            output.stdoutText = answer.text();
        } else {
            // Without a stream runner the answer arrives in one piece and the watch hears nothing
            // of a wait; answersIn drops the lines about it.
            output = environment.runner(options, std::stop_token());
        }
    } catch (const std::exception& error) {
        return uniformOutcomes(removals, OutcomeStatus::failed, describeError(error));
    }
    // Comes before the answer is read: when pkexec did not start the helper, there are no lines,
    // and every removal would be reported as incomplete and not as cancelled or refused.
    if (auto outcomes = authorizationOutcome(output, removals, removesPackage(manifest)))
        return std::move(*outcomes);
    // Error text explains the removals without an answer only if the helper also ended with a
    // failure; beside status 0 it is ignored. Removals answered before the failure keep their own
    // outcomes.
    const QString problem = output.stderrText.trimmed();
    const bool explained = output.exitCode != 0 && !problem.isEmpty();
    return parseOutcomes(output.stdoutText, removals, explained ? problem : QString::fromLatin1(incompleteMessage));
}

// Stops, purged files, dependencies and packages alongside do not count by themselves, so a
// manifest holding only those asks the user for no authorization. run() then reads an empty answer
// for its removals.
bool hasRootWork(const PrivilegedUninstallManifest& manifest)
{
    for (const Line& line : manifest.lines) {
        if (line.action == Action::remove || line.action == Action::removePart || line.action == Action::removePackage
            || line.action == Action::purge)
            return true;
    }
    return false;
}

CleanupItemOutcome outcomeFor(const PrivilegedRemoval& removal, OutcomeStatus status, std::int64_t bytes,
                              const QString& message)
{
    return CleanupItemOutcome::make(removal.id, removal.name, removal.url, bytes, status, message);
}

struct Answer {
    QString status;
    QString detail;
};

// The helper's answer: the last line for each index, and what each removal freed where the helper
// told it (a helper of an earlier version never does).
struct Answers {
    QHash<qint64, Answer> last;
    QHash<qint64, std::int64_t> freed;
};

// The helper's lines by index: "<status> TAB <index> [TAB <detail>]", the detail keeping any
// further tabs; a line without a decimal index is ignored and a later line for an index wins. A
// FREED line is no answer: its detail is the bytes the removal freed.
Answers answersIn(const QString& output)
{
    Answers answers;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype first = line.indexOf(QLatin1Char('\t'));
        if (first < 0)
            continue;
        // For "S\t12\ta\tb", first is 1 and second is 4, which gives the index "12" and the detail
        // "a\tb". Without a second tab, the length -1 takes the rest of the line as the index.
        const qsizetype second = line.indexOf(QLatin1Char('\t'), first + 1);
        const QString indexText = line.mid(first + 1, second < 0 ? -1 : second - first - 1);
        bool ok = false;
        const qint64 index = indexText.toLongLong(&ok);
        if (indexText.isEmpty() || !ok)
            continue;
        const QString status = line.left(first);
        if (status == QLatin1String(PrivilegedUninstallManifest::busy) || status == QLatin1String(PrivilegedUninstallManifest::ready))
            continue; // what the helper said of its wait, no answer
        const QString detail = second < 0 ? QString() : line.mid(second + 1);
        // Kept apart from the answers, so a count neither replaces a removal's status nor depends
        // on coming before or after it.
        if (status != QLatin1String(PrivilegedUninstallManifest::freed)) {
            answers.last.insert(index, {status, detail});
            continue;
        }
        // toLongLong also accepts a sign, which a count never has. A line with one, or with no
        // number at all, is dropped, and the removal's figure stays 0 unless another line gives
        // it.
        const qint64 bytes = detail.toLongLong(&ok);
        if (ok && bytes >= 0 && !detail.startsWith(QLatin1Char('+')))
            answers.freed.insert(index, bytes);
    }
    return answers;
}

// What a removal freed by the helper's count. A target's figure stays within the size its search
// measured, as a removal with the user's rights counts; a removal whose size the plan does not hold
// (0: the bundle, parts an uninstall adds itself) keeps the count for the caller, who knows the size.
std::int64_t freedPart(const PrivilegedRemoval& removal, std::int64_t counted)
{
    // With a planned size of 500, a count of 800 gives 500; with a planned size of 0 it stays 800.
    // A negative count becomes 0 in both cases.
    return removal.bytes > 0 ? std::clamp<std::int64_t>(counted, 0, removal.bytes) : std::max<std::int64_t>(counted, 0);
}

CleanupItemOutcome failedOutcome(const PrivilegedRemoval& removal, std::int64_t freed, const QString& message)
{
    CleanupItemOutcome outcome = outcomeFor(removal, OutcomeStatus::failed, 0, message);
    // Set after the outcome is made with 0 bytes, so a removal that failed halfway still reports
    // the space it did free.
    outcome.reclaimedBytes = freedPart(removal, freed);
    return outcome;
}

bool isPermissionCode(int code)
{
    return code == EACCES || code == EPERM;
}

bool nestedIsPermissionError(const std::exception& error)
{
    // std::throw_with_nested yields an object that also derives from std::nested_exception, which
    // only its dynamic type shows. The cause goes back through isPermissionError, so a chain of
    // causes is followed until one matches or none is left.
    const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
    return nested && isPermissionError(nested->nested_ptr());
}

} // namespace

Environment Environment::live()
{
    // Used only when absolute, with /tmp in its place otherwise: the manifest's path is handed to
    // another process, which need not share this working directory.
    const QString temporary = QDir::tempPath();
    return {ProcessRunner::live(), [] { return PrivilegedHelperLocator::live(); },
            FileURL::fromPath(temporary.startsWith(QLatin1Char('/')) ? temporary : QStringLiteral("/tmp")),
            std::uint32_t(::getuid()), ProcessRunner::liveStream()};
}

Executor live()
{
    return [](const PrivilegedUninstallPlan& plan) { return runLive(plan); };
}

std::vector<CleanupItemOutcome> runLive(const PrivilegedUninstallPlan& plan)
{
    return run(plan, Environment::live());
}

std::vector<CleanupItemOutcome> run(const PrivilegedUninstallPlan& plan, const Environment& environment)
{
    const std::vector<PrivilegedRemoval> list = removals(plan);
    // A plan that only purges packages has no removals but still has work for the helper. It goes
    // on and ends with an empty list of outcomes.
    if (list.empty() && plan.forgetPkgIDs.isEmpty())
        return {};
    // Tells the two kinds of refusal apart: it is filled only when a package's name was the
    // reason, and the message can then name it. Nothing has been touched in either case, so the
    // removals count as skipped.
    std::string invalidName;
    const auto manifest = buildManifest(plan, list, &invalidName);
    if (!manifest && !invalidName.empty())
        return uniformOutcomes(list, OutcomeStatus::skipped,
                               QString::fromStdString(PrivilegedUninstallManifest::invalidPackageNameMessage(invalidName)));
    if (!manifest)
        return uniformOutcomes(list, OutcomeStatus::skipped, QString::fromLatin1(refusedManifestMessage));
    std::vector<CleanupItemOutcome> outcomes =
        hasRootWork(*manifest) ? runHelper(*manifest, list, environment, plan.packageManagerWatch) : parseOutcomes({}, list);
    // The manifest has no line for this bundle, so whatever the run reported for index 0 is
    // replaced by the reason it stays. front() exists because removals() puts the bundle first
    // whenever the plan has one.
    if (deletesBundleByPath(plan) && !plan.permanentlyDelete)
        outcomes.front() = outcomeFor(list.front(), OutcomeStatus::failed, 0, QString::fromLatin1(trashNotPossibleMessage));
    return outcomes;
}

std::vector<PrivilegedRemoval> removals(const PrivilegedUninstallPlan& plan)
{
    // The order is a contract with appendRemovals. A new group has to be added here and to the
    // bounds there together, or its removals take on the action of a neighbouring group.
    std::vector<PrivilegedRemoval> list;
    // The plan holds no size for the bundle. The 0 makes a success report the helper's count in
    // its place.
    if (plan.removeBundleURL)
        list.push_back({std::nullopt, plan.removeBundleURL->lastComponent(), *plan.removeBundleURL, 0, std::nullopt});
    for (const auto* items : {&plan.appParts, &plan.removeTargets, &plan.purgeTargets, &plan.exclusivePackages}) {
        for (const AppLeftoverItem& item : *items)
            list.push_back({item.id, item.displayName, item.url, item.allocatedBytes, item.identity});
    }
    for (const PlannedPackage& package : plan.packagesAlongside)
        list.push_back({package.id, package.name, package.place, package.bytes, std::nullopt});
    return list;
}

std::optional<PrivilegedUninstallManifest> buildManifest(const PrivilegedUninstallPlan& plan,
                                                         const std::vector<PrivilegedRemoval>& removals, std::string* invalidName)
{
    PrivilegedUninstallManifest manifest;
    if (!appendStops(manifest, plan.bootoutSystem, Action::stopSystemUnit)
        || !appendStops(manifest, plan.bootoutAgents, Action::stopUserUnit) || !appendRemovals(manifest, plan, removals))
        return std::nullopt;
    appendPurges(manifest, plan.forgetPkgIDs);
    // The helper's own rule: a plan it would refuse is never written.
    if (const auto name = manifest.invalidPackageName()) {
        // The name is optional for the caller; a null pointer only gives up the explanation.
        if (invalidName)
            *invalidName = *name;
        return std::nullopt;
    }
    // An empty manifest is normally refused. A bundle that was meant for the trash is the
    // exception: it has no line, yet it must get past this point for run() to give it its own
    // message and not the general refusal.
    const bool bundleKeptFromTrash = deletesBundleByPath(plan) && !plan.permanentlyDelete;
    if (manifest.lines.empty() && !bundleKeptFromTrash)
        return std::nullopt;
    return manifest;
}

std::vector<CleanupItemOutcome> parseOutcomes(const QString& output, const std::vector<PrivilegedRemoval>& removals,
                                              const QString& missingMessage)
{
    const Answers answers = answersIn(output);
    std::vector<CleanupItemOutcome> outcomes;
    for (std::size_t i = 0; i < removals.size(); ++i) {
        // Looked up by position, so an answer with an index outside the list is never used.
        const auto found = answers.last.constFind(qint64(i));
        const PrivilegedRemoval& removal = removals[i];
        const std::int64_t freed = answers.freed.value(qint64(i), 0);
        // A removal without an answer has failed, with whatever bytes were counted for it. An "ok"
        // with the alreadyGone detail must be tested before the plain "ok", or an entry that was
        // no longer there would be credited with its full size. A success reports the planned size
        // even where the helper counted less. A status not listed here counts as failed.
        if (found == answers.last.constEnd())
            outcomes.push_back(failedOutcome(removal, freed, missingMessage));
        else if (found->status == QLatin1String(PrivilegedUninstallManifest::ok) && found->detail == QLatin1String(PrivilegedUninstallManifest::alreadyGone))
            outcomes.push_back(outcomeFor(removal, OutcomeStatus::skipped, 0, QString::fromLatin1(alreadyGoneMessage)));
        else if (found->status == QLatin1String(PrivilegedUninstallManifest::ok))
            outcomes.push_back(outcomeFor(removal, OutcomeStatus::succeeded, removal.bytes > 0 ? removal.bytes : freed,
                                          QString::fromLatin1(CleanupItemOutcome::removedByAdministrator)));
        else if (found->status == QLatin1String(PrivilegedUninstallManifest::skipped))
            outcomes.push_back(outcomeFor(removal, OutcomeStatus::skipped, 0, found->detail));
        else
            outcomes.push_back(failedOutcome(removal, freed, found->detail));
    }
    return outcomes;
}

std::vector<CleanupItemOutcome> uniformOutcomes(const std::vector<PrivilegedRemoval>& removals, OutcomeStatus status,
                                                const QString& message)
{
    std::vector<CleanupItemOutcome> outcomes;
    outcomes.reserve(removals.size());
    for (const PrivilegedRemoval& removal : removals)
        outcomes.push_back(outcomeFor(removal, status, 0, message));
    return outcomes;
}

bool isPermissionError(const std::exception& error)
{
    // A failure of this type settles the answer, whatever may be nested in it.
    if (const auto* failure = dynamic_cast<const FdTreeRemover::Failure*>(&error))
        return isPermissionCode(failure->code());
    // Without a permission code this one goes on to the tests below, since the cause may be nested
    // in it.
    if (const auto* failure = dynamic_cast<const FreedesktopTrash::Failure*>(&error)) {
        if (isPermissionCode(failure->code()))
            return true;
    }
    if (const auto* failure = dynamic_cast<const std::system_error*>(&error)) {
        // The numbers of EACCES and EPERM have that meaning only in these two categories; in
        // another one the same value is a different error.
        const std::error_category& category = failure->code().category();
        if ((category == std::generic_category() || category == std::system_category())
            && isPermissionCode(failure->code().value()))
            return true;
    }
    return nestedIsPermissionError(error);
}

bool isPermissionError(const std::exception_ptr& error)
{
    // An exception may have nothing nested in it, so a null pointer is an ordinary end of the
    // chain, and rethrowing it would not be allowed.
    if (!error)
        return false;
    try {
        // Rethrowing is the way to reach the object behind the pointer. Something thrown that is
        // no std::exception carries no code to look at and gives false.
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return isPermissionError(thrown);
    } catch (...) {
        return false;
    }
}

bool isSafePkgID(const QString& name)
{
    return PrivilegedUninstallManifest::isDebianPackageName(name.toStdString());
}

} // namespace PrivilegedUninstallRunner
