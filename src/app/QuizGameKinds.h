#pragma once
// The nine kinds of quiz game. A row's index is the game's number; its menu command is
// kFirstCommand + index. Times are milliseconds.
#include <string>

struct QuizGameKind {
    const char* name;
    int total;    // the time budget
    int penalty;  // added per mistake
    int bonus;    // taken off per right answer
};

class QuizGameKinds {
public:
    static constexpr int kCount = 9;
    static constexpr int kDefault = 1;  // "Normal"
    static constexpr int kFirstCommand = 1536;

    // An index outside 0..8 becomes the default.
    static int Normalize(int index);
    // The row of Normalize(index).
    static const QuizGameKind& Get(int index);
    // "Name (30s-3s-0s)": the game's name, total, penalty and bonus in seconds.
    static std::string MenuText(int index);
};
