#pragma once

#include "Server.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The volume data set's entries, generated the same for every build of the same size and
// written by each form of the server in its own way.
namespace server::volume {

struct Entry {
    std::int64_t key;
    int dayNumber; // SEQUENCIAL_DIA
    int history;
    int company;
    QString date;    // "YYYY-MM-DD 00:00:00"
    QString created; // "YYYY-MM-DD 08:00:00"
    QString document;
    QString complement;
    double value;
    int origin;
};

struct Item {
    std::int64_t key;
    QChar type; // 'D' or 'C'
    int account;
    int branch;     // 0 = none
    int costObject; // 0 = none
    double value;
    QString origin; // analytic origin
    int party;      // analytic code, 0 = none
};

using Sink = std::function<void(const Entry&, const std::vector<Item>&)>;

// Calls `sink` once per entry with its items, in key order; returns the last item key.
std::int64_t generate(std::int64_t entries, const Sink& sink, const Progress& progress);

} // namespace server::volume
