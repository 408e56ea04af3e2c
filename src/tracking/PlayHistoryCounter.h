#pragma once
// Decides, from the player's length and position once a second while it plays, when a
// play counts: the track must be seen in its first tenth, then between 20 % and 30 %, then
// between 80 % and 90 % of its length. Seeking past a window loses the play; the same
// track (or another of exactly the same length) played again does not count again until
// a track of another length came between.
class PlayHistoryCounter {
public:
    // index: the playing list item (-1 none). True once, when the play counts.
    bool Tick(int index, double length, double position);
    int GetPass() const { return m_pass; }

private:
    int m_pass = -1;
    double m_length = 0;
};
