/*
 * Keeps a short list of the busiest processes fresh while the view is visible. Showing the view
 * starts a polling run and hiding it ends the run. Within a run, readNow sends the read to a
 * worker, the worker posts the result to the inbox, and the posted callback renders it and arms
 * the timer for the next read. Members are touched only outside the worker's part; the worker uses
 * copies. Each start and stop raises the generation number, which is how a late result from an
 * ended run is recognised and dropped.
 */
#include "NimbraStatusKit/Popover/TopProcessSectionNSView.h"

#include "NimbraCore/Infrastructure/Progress/MainThreadInbox.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "NimbraStatusKit/Popover/MetricRowNSView.h"
#include "NimbraStatusKit/Popover/PopoverSectionHelpers.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"
#include "NimbraStatusKit/Monitor/MonitorWorkerPool.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QString titleText(TopProcessReader::Order order, AppLanguage language)
{
    if (order == TopProcessReader::Order::cpu)
        return language.text(QStringLiteral("Top processes by CPU"), QStringLiteral("Tiến trình chiếm nhiều CPU nhất"));
    return language.text(QStringLiteral("Top processes by memory"), QStringLiteral("Tiến trình chiếm nhiều RAM nhất"));
}

} // namespace

TopProcessSectionNSView::TopProcessSectionNSView(TopProcessReader::Order order, AppLanguage language, Reader reader,
                                                 QWidget* parent)
    : QWidget(parent),
      order_(order),
      language_(language),
      reader_(reader ? std::move(reader)
                     : Reader([](TopProcessReader::Order o, int n, std::stop_token stop) {
                           // Used when the caller passes an empty reader; a test or an owner can
                           // supply its own function instead.
                           return TopProcessReader::shared()->read(o, n, std::move(stop));
                       })),
      statusLabel_(PopoverSectionHelpers::makeLabel(language.text(QStringLiteral("Loading…"), QStringLiteral("Đang tải…")),
                                                    PopoverStyle::systemFont(PopoverStyle::smallFontSize + 1),
                                                    PopoverStyle::tertiaryLabel)),
      listStack_(new QWidget),
      inbox_(std::make_shared<MainThreadInbox>(this))
{
    setObjectName(QStringLiteral("topProcesses"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(PopoverSectionHelpers::makeLabel(titleText(order, language),
                                                       PopoverStyle::systemFont(PopoverStyle::smallFontSize, QFont::DemiBold),
                                                       PopoverStyle::secondaryLabel));
    column->addWidget(statusLabel_);
    auto* list = new QVBoxLayout(listStack_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(4);
    column->addWidget(listStack_);
    column->addWidget(PopoverSectionHelpers::makeNote(noteText(order, language), PopoverStyle::secondaryLabel));
    // Single shot, because each result arms the next read. Reads of one run therefore never
    // overlap, and a slow read pushes the next one back.
    nextRead_.setSingleShot(true);
    connect(&nextRead_, &QTimer::timeout, this, &TopProcessSectionNSView::readNow);
}

TopProcessSectionNSView::~TopProcessSectionNSView()
{
    // A worker can still hold the inbox through its own shared pointer after this view is gone,
    // and the callbacks it posts use this view. The inbox is therefore closed before the members
    // are destroyed.
    inbox_->close();
    stopPolling();
}

// Resident sizes count every page a process maps, its shared libraries and files too, so they are
// not parts of the used figure above them. A process's CPU share is of one core, as ps gives it,
// while the usage above the list is of the whole machine: 315.7% under 99% is no contradiction.
QString TopProcessSectionNSView::noteText(TopProcessReader::Order order, AppLanguage language)
{
    if (order == TopProcessReader::Order::memory)
        return language.text(QStringLiteral("Each figure includes the shared libraries and files the process maps, so the "
                                            "list can add up to more than Used."),
                             QStringLiteral("Mỗi số gồm cả thư viện và tệp dùng chung mà tiến trình ánh xạ nên tổng danh "
                                            "sách có thể vượt mục Đã dùng."));
    return language.text(QStringLiteral("Each figure is of one core (100% = one full core), so a process busy on several "
                                        "cores can pass 100%; the usage above is of all cores together."),
                         QStringLiteral("Mỗi số tính trên một lõi (100% = một lõi chạy hết công suất) nên tiến trình "
                                        "chạy trên nhiều lõi có thể vượt 100%; mức dùng ở trên tính trên tất cả các lõi."));
}

QString TopProcessSectionNSView::valueText(const TopProcess& process, TopProcessReader::Order order, AppLanguage language)
{
    if (order == TopProcessReader::Order::memory)
        return byteText(process.residentBytes, language);
    return MenuBarLabelFormatter::decimal(process.cpuPercent, 1, language) + u'%';
}

void TopProcessSectionNSView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startPolling();
}

void TopProcessSectionNSView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopPolling();
}

void TopProcessSectionNSView::startPolling()
{
    // Both showEvent and an owner may call this. A second call must change nothing, or two chains
    // of reads would run side by side.
    if (polling_)
        return;
    polling_ = true;
    // Hiding and showing the view during a read takes the number from 1 to 2 to 3. The old read's
    // result still carries 1 and is dropped, although polling is on again.
    ++pollGeneration_;
    // A stop source that was asked to stop stays stopped, so each run needs a new one; otherwise
    // its reads would start with a token already cancelled.
    stopRead_ = std::stop_source();
    readNow();
}

void TopProcessSectionNSView::stopPolling()
{
    if (!polling_)
        return;
    polling_ = false;
    ++pollGeneration_;
    // This only asks the reader to stop and does not wait. A read that finishes anyway is turned
    // away by the generation check.
    stopRead_.request_stop();
    nextRead_.stop();
}

void TopProcessSectionNSView::readNow()
{
    if (!polling_)
        return;
    // Counts reads begun, including those whose result is later dropped.
    ++readsStarted_;
    // The worker gets copies of the reader, order, stop token, inbox and generation, since the
    // members belong to the GUI thread. It does not use the view pointer itself but only passes it
    // on to the posted callback.
    MonitorWorkerPool::start([this, reader = reader_, order = order_, stop = stopRead_.get_token(), inbox = inbox_,
                              generation = pollGeneration_] {
        std::vector<TopProcess> processes = reader(order, limit, stop);
        inbox->post([this, generation, processes = std::move(processes)] {
            // The polling flag alone is not enough: it is true again once a new run has begun,
            // while this result may belong to the previous one.
            if (!polling_ || generation != pollGeneration_)
                return;
            render(processes);
            // Armed after rendering, so the 3 s pause counts from the moment the result is shown,
            // not from the start of the read.
            nextRead_.start(pollInterval);
        });
    });
}

void TopProcessSectionNSView::render(const std::vector<TopProcess>& processes)
{
    // The first result ends "Loading…": it either hides the label or replaces its text. A later
    // run does not bring that text back; the previous rows stay until its first result.
    statusLabel_->setVisible(processes.empty());
    if (processes.empty())
        statusLabel_->setText(language_.text(QStringLiteral("Unavailable"), QStringLiteral("Không khả dụng")));
    QLayout* rows = listStack_->layout();
    // Done for an empty result as well, so that old rows do not stay below "Unavailable".
    PopoverSectionHelpers::removeArrangedViews(rows);
    for (const TopProcess& process : processes)
        rows->addWidget(new MetricRowNSView(process.name, valueText(process, order_, language_), std::nullopt, false));
}
