#pragma once

#include <QList>

#include <optional>

// One sample's contribution to the history; an absent value adds no point to its series.
struct SystemMetricsSnapshotValues {
    std::optional<double> cpu{};
    std::optional<double> gpu{};
    std::optional<double> memory{};
    std::optional<double> download{};
    std::optional<double> upload{};
    std::optional<double> diskRead{};
    std::optional<double> diskWrite{};
};

// The recent values behind the popover graphs, oldest first, at most `capacity` per series. CPU,
// GPU and memory are fractions; the others bytes per second. Series may differ in length.
struct MetricHistory {
    static constexpr int capacity = 60;

    QList<double> cpu;
    QList<double> gpu;
    QList<double> memory;
    QList<double> diskRead;
    QList<double> diskWrite;
    QList<double> download;
    QList<double> upload;

    // Appends each present value to its series, dropping the oldest beyond the capacity.
    void append(const SystemMetricsSnapshotValues& values);

    friend bool operator==(const MetricHistory&, const MetricHistory&) = default;
};
