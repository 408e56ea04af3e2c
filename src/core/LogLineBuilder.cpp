/*
 * Collects printf-style pieces in a fixed buffer that stays zero-terminated. Finish returns either
 * a line ending in "\r\n" or, when fewer than four bytes are left, a cut line trimmed back to a
 * whole UTF-8 character.
 */
#include "core/LogLineBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void LogLineBuilder::Append(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendV(format, args);
    va_end(args);
}

void LogLineBuilder::AppendV(const char* format, va_list args) {
    if (m_len >= kSize - 1) return;
    int n = vsnprintf(m_buf + m_len, kSize - m_len, format, args);
    if (n < 0) return;
    // vsnprintf returns the full length even when it cuts. At m_len 1490, a 20-character piece
    // writes 9 characters, n is 20, and m_len stops at 1499.
    m_len = std::min(m_len + size_t(n), kSize - 1);
}

void LogLineBuilder::AppendText(const char* text) {
    size_t n = std::min(strlen(text), kSize - 1 - m_len);
    memcpy(m_buf + m_len, text, n);
    m_len += n;
    m_buf[m_len] = '\0';
}

std::string LogLineBuilder::Finish() {
    if (kSize - m_len >= 4) {
        for (int i = 0; i < 2 && m_len > 0 && (m_buf[m_len - 1] == '\r' || m_buf[m_len - 1] == '\n'); ++i)
            --m_len;
        m_buf[m_len++] = '\r';
        m_buf[m_len++] = '\n';
        return std::string(m_buf, m_len);
    }
    // Cut without a line end; do not leave half a UTF-8 character behind.
    size_t len = m_len;
    size_t lead = len;
    while (lead > 0 && (static_cast<unsigned char>(m_buf[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
        unsigned char c = static_cast<unsigned char>(m_buf[lead - 1]);
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A lead byte whose sequence is short of bytes is dropped together with them: a buffer
        // ending in E2 82 loses both.
        if (len - (lead - 1) < need) len = lead - 1;
    }
    return std::string(m_buf, len);
}
