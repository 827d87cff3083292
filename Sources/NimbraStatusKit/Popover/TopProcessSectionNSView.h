#pragma once

#include "NimbraCore/Infrastructure/SystemFigures/TopProcessReader.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Metrics/TopProcess.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

class MainThreadInbox;
class QLabel;

// The five processes using the most CPU or memory, at the foot of the CPU and memory popovers, with
// a note that says what their figures are shares of. It
// polls by itself while it is shown: a read at once, then one every 3 s after the last result was
// shown, until it is hidden or its owner stops it. "Loading…" until the first read; an empty read
// shows "Unavailable". Reads run on a monitor worker; a read that was stopped is dropped. The
// language is fixed for the view's life. GUI thread only.
class TopProcessSectionNSView : public QWidget {
    Q_OBJECT
public:
    using Reader = std::function<std::vector<TopProcess>(TopProcessReader::Order, int limit, std::stop_token)>;

    static constexpr int limit = 5;
    static constexpr std::chrono::milliseconds pollInterval{3000};

    // The shared reader of this process by default.
    TopProcessSectionNSView(TopProcessReader::Order order, AppLanguage language, Reader reader = {},
                            QWidget* parent = nullptr);
    ~TopProcessSectionNSView() override;

    void startPolling();
    void stopPolling();
    [[nodiscard]] bool isPolling() const { return polling_; }
    [[nodiscard]] int readsStarted() const { return readsStarted_; }

    [[nodiscard]] QLabel* statusLabel() const { return statusLabel_; }
    [[nodiscard]] QWidget* listStack() const { return listStack_; }
    [[nodiscard]] TopProcessReader::Order order() const { return order_; }
    [[nodiscard]] AppLanguage language() const { return language_; }

    // The note under the list: what a row's figure is a share of, and why the rows need not add up
    // to the figure above them.
    [[nodiscard]] static QString noteText(TopProcessReader::Order order, AppLanguage language);
    // The value of a process's row: "12.3%" by CPU (of one core), its resident size by memory.
    [[nodiscard]] static QString valueText(const TopProcess& process, TopProcessReader::Order order, AppLanguage language);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void readNow();
    void render(const std::vector<TopProcess>& processes);

    TopProcessReader::Order order_;
    AppLanguage language_;
    Reader reader_;
    QLabel* statusLabel_;
    QWidget* listStack_;
    QTimer nextRead_;
    bool polling_ = false;
    int readsStarted_ = 0;
    std::uint64_t pollGeneration_ = 0;
    std::stop_source stopRead_;
    std::shared_ptr<MainThreadInbox> inbox_;
};
