#pragma once
// What to do with the arguments a start hands over (its own command line, or a second
// start's records): the first media location plays, the ones after it are enqueued, and
// "-q" before them makes every one enqueued. An end record starts a new hand-over.
#include <string>

class ArgumentHandOver {
public:
    enum Action { None, Play, Enqueue };

    // A second start's "-q" is matched in any case, the program's own one exactly.
    explicit ArgumentHandOver(bool anyCaseQ) : m_anyCaseQ(anyCaseQ) {}

    // hasData false: the end record.
    Action OnRecord(const std::string& text, bool hasData);
    bool IsEnqueueing() const { return m_enqueue; }

private:
    bool m_anyCaseQ;
    bool m_enqueue = false;
};
