#pragma once
// A one-line progress bar for long commands: counts, rate and stage on standard error,
// drawn only when standard error is a terminal (scripts and pipes see nothing).
#include <chrono>
#include <cstdio>
#include <string>

class CliProgressBar {
public:
    // enabled: draw at all; by default when the stream is a terminal.
    explicit CliProgressBar(FILE* stream = stderr);
    CliProgressBar(FILE* stream, bool enabled, int width = 80);
    ~CliProgressBar();

    bool Enabled() const { return m_enabled; }
    // Redraws the line (at most about ten times a second unless force is set).
    // total 0 draws counts without a bar.
    void Update(const std::string& label, long done, long total, bool force = false);
    // Clears the line so the next output starts clean.
    void Finish();

    // The text of the line without drawing it (tests).
    static std::string Format(const std::string& label, long done, long total, double seconds, int width);

private:
    FILE* m_stream;
    bool m_enabled;
    int m_width;
    bool m_drawn = false;
    std::string m_label;
    std::chrono::steady_clock::time_point m_start;      // start of the current label
    std::chrono::steady_clock::time_point m_lastDraw;
};
