#pragma once
// One log line built from printf pieces in a fixed buffer; the buffer ends full (kSize - 1
// characters and a zero) when the pieces are longer.
#include <cstdarg>
#include <cstddef>
#include <string>

class LogLineBuilder {
public:
    static constexpr size_t kSize = 1500;

    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendV(const char* format, va_list args);
    void AppendText(const char* text);
    // The line with "\r\n" in place of up to two line ends of its own; a cut line gets
    // none and never ends in half a UTF-8 character.
    std::string Finish();

private:
    char m_buf[kSize] = {0};
    size_t m_len = 0;
};
