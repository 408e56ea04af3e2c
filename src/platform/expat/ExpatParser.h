#pragma once
// A streaming XML reader: elements and text reach the handler as the bytes are fed, so a
// document of any size or depth costs only what the handler keeps. No entity is ever
// expanded but the five predefined ones and character references; a reference to any
// other reaches the handler as its own text ("&name;"), and nothing outside the
// document is ever read.
#include <cstddef>
#include <string>

struct XML_ParserStruct;

class ExpatParser {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // attributes: name, value, name, value, ..., nullptr.
        virtual void StartElement(const char* name, const char** attributes) = 0;
        virtual void EndElement(const char* name) = 0;
        // Part of an element's text (one text may arrive in several parts), in UTF-8.
        virtual void Text(const char* text, size_t length) = 0;
    };

    explicit ExpatParser(Handler& handler);
    ~ExpatParser();
    ExpatParser(const ExpatParser&) = delete;
    ExpatParser& operator=(const ExpatParser&) = delete;

    // The next bytes of the document; `last` marks its end. False at the first fault
    // (and for every call after it).
    bool Feed(const char* data, size_t size, bool last);

    // Where and what the fault was: a 1-based line and column, and the reader's words.
    long Line() const;
    long Column() const;
    std::string ErrorText() const;

private:
    XML_ParserStruct* m_parser;
    Handler& m_handler;
    bool m_failed = false;
};
