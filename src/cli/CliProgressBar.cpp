/*
 * Draws a single line that overwrites itself. Update throttles the redraws and restarts the rate
 * clock when the label changes, and Format builds text that fits the width. Finish, which the
 * destructor also runs, erases the line; a disabled bar writes nothing.
 */
#include "cli/CliProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {
int TerminalWidth(FILE* stream) {
    winsize ws{};
    // Widths of 20 columns or less, or a stream that is not a terminal, fall back to 80.
    if (ioctl(fileno(stream), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20) return ws.ws_col;
    return 80;
}
}  // namespace

CliProgressBar::CliProgressBar(FILE* stream)
    : CliProgressBar(stream, stream && isatty(fileno(stream)), stream && isatty(fileno(stream)) ? TerminalWidth(stream) : 80) {}

CliProgressBar::CliProgressBar(FILE* stream, bool enabled, int width)
    : m_stream(stream), m_enabled(enabled && stream), m_width(std::max(width, 30)),
      m_start(std::chrono::steady_clock::now()) {}

CliProgressBar::~CliProgressBar() { Finish(); }

std::string CliProgressBar::Format(const std::string& label, long done, long total, double seconds, int width) {
    char counts[96];
    double rate = seconds > 0.0 ? done / seconds : 0.0;
    if (total > 0)
        snprintf(counts, sizeof counts, " %ld/%ld %5.1f%% %.0f/s", done, total, 100.0 * std::min(done, total) / total, rate);
    else
        snprintf(counts, sizeof counts, " %ld %.0f/s", done, rate);
    std::string head = label.size() > 24 ? label.substr(0, 24) : label;
    std::string line = head;
    // The bar gets what is left after the label, the counts, the 3 characters of " [" and "]" and
    // one spare column. Label "scan" with counts " 50/200  25.0% 5/s" (18 characters) at width 80
    // gives a 54-wide bar with 13 filled, on a 79-character line.
    int barWidth = width - 1 - static_cast<int>(head.size()) - static_cast<int>(strlen(counts)) - 3;
    if (total > 0 && barWidth >= 10) {
        int filled = static_cast<int>(static_cast<double>(std::min(done, total)) / total * barWidth);
        line += " [" + std::string(filled, '#') + std::string(barWidth - filled, '-') + "]";
    }
    line += counts;
    if (static_cast<int>(line.size()) > width - 1) line.resize(width - 1);
    return line;
}

void CliProgressBar::Update(const std::string& label, long done, long total, bool force) {
    if (!m_enabled) return;
    auto now = std::chrono::steady_clock::now();
    if (label != m_label) {
        m_label = label;
        m_start = now;
        force = true;
    }
    if (!force && m_drawn && now - m_lastDraw < std::chrono::milliseconds(100)) return;
    m_lastDraw = now;
    double seconds = std::chrono::duration<double>(now - m_start).count();
    std::string line = Format(label, done, total, seconds, m_width);
    // \r returns to column 0 and \033[K erases whatever a longer earlier line left behind.
    fprintf(m_stream, "\r%s\033[K", line.c_str());
    fflush(m_stream);
    m_drawn = true;
}

void CliProgressBar::Finish() {
    if (!m_enabled || !m_drawn) return;
    fprintf(m_stream, "\r\033[K");
    fflush(m_stream);
    m_drawn = false;
}
