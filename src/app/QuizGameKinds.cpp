/*
 * Holds the nine game kinds, indexed by game number, each with a time budget, a penalty per
 * mistake and a bonus per right answer in milliseconds. An index becomes either its row or its
 * menu label.
 */
#include "app/QuizGameKinds.h"

#include <cstdio>

namespace {
const QuizGameKind kKinds[QuizGameKinds::kCount] = {
    {"Short", 30000, 3000, 0},
    {"Normal", 60000, 3000, 0},
    {"Long", 300000, 3000, 0},
    {"Marathon", 1800000, 10000, 0},
    {"Bonus (short)", 30000, 3000, 1000},
    {"Bonus", 60000, 3000, 1000},
    {"Keep it alive", 5000, 2000, 2000},
    {"Just Answer", 30000, 0, 0},
    {"Better be sure", 30000, 30000, 0},
};
}  // namespace

// Any index outside 0..kCount-1, such as -1 or 9, becomes kDefault, so Get never reads past the
// table.
int QuizGameKinds::Normalize(int index) { return index >= 0 && index < kCount ? index : kDefault; }

const QuizGameKind& QuizGameKinds::Get(int index) { return kKinds[Normalize(index)]; }

std::string QuizGameKinds::MenuText(int index) {
    const QuizGameKind& k = Get(index);
    char buf[128];
    // The first row renders as "Short (30s-3s-0s)".
    std::snprintf(buf, sizeof buf, "%s (%1.0fs-%1.0fs-%1.0fs)", k.name, k.total / 1000.0, k.penalty / 1000.0,
                  k.bonus / 1000.0);
    return buf;
}
