/*
 * Wraps an Expat parser whose user data is the caller's handler. The callbacks in the unnamed
 * namespace cast that pointer back and forward start tags, end tags, text and entity references to
 * it. The constructor registers the callbacks before any parsing and throws std::bad_alloc if no
 * parser can be made. Feed hands bytes to Expat in int-sized pieces and remembers the first
 * failure in m_failed. Line, Column and ErrorText read the parser's current position and error
 * code.
 */
#include "platform/expat/ExpatParser.h"

#include <climits>
#include <new>

#include <expat.h>

namespace {

// Valid only because the constructor sets the user data to &m_handler.
ExpatParser::Handler& HandlerOf(void* data) { return *static_cast<ExpatParser::Handler*>(data); }

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    HandlerOf(data).StartElement(name, attributes);
}

void OnEnd(void* data, const XML_Char* name) { HandlerOf(data).EndElement(name); }

void OnText(void* data, const XML_Char* text, int length) {
    HandlerOf(data).Text(text, static_cast<size_t>(length));
}

// Having a default handler is what keeps declared entities from being expanded; of all
// it receives (comments, declarations, ...) only such a reference belongs in the text.
void OnOther(void* data, const XML_Char* text, int length) {
    // At least two characters, starting with '&' and ending with ';': "&foo;" passes, while a
    // comment such as "<!-- x -->" is dropped.
    if (length > 1 && text[0] == '&' && text[length - 1] == ';') HandlerOf(data).Text(text, static_cast<size_t>(length));
}

}  // namespace

ExpatParser::ExpatParser(Handler& handler) : m_parser(XML_ParserCreate(nullptr)), m_handler(handler) {
    if (!m_parser) throw std::bad_alloc();
    // Must be set before parsing, since every callback reads the handler from it.
    XML_SetUserData(m_parser, &m_handler);
    XML_SetElementHandler(m_parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(m_parser, OnText);
    XML_SetDefaultHandler(m_parser, OnOther);
    // Parameter entities, including an external DTD subset, are never parsed.
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

ExpatParser::~ExpatParser() { XML_ParserFree(m_parser); }

bool ExpatParser::Feed(const char* data, size_t size, bool last) {
    if (m_failed) return false;
    // The reader takes at most INT_MAX bytes at a time.
    while (size > static_cast<size_t>(INT_MAX)) {
        // None of these pieces is marked final. For example, 5,000,000,000 bytes go as two INT_MAX
        // pieces, then 705,032,706 bytes carry `last`. A failure stops the loop and leaves the
        // rest unfed.
        if (XML_Parse(m_parser, data, INT_MAX, XML_FALSE) != XML_STATUS_OK) return !(m_failed = true);
        data += INT_MAX;
        size -= INT_MAX;
    }
    if (XML_Parse(m_parser, data, static_cast<int>(size), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
        m_failed = true;
    return !m_failed;
}

long ExpatParser::Line() const { return static_cast<long>(XML_GetCurrentLineNumber(m_parser)); }

// Expat counts columns from 0, so one is added to make them 1-based.
long ExpatParser::Column() const { return static_cast<long>(XML_GetCurrentColumnNumber(m_parser)) + 1; }

std::string ExpatParser::ErrorText() const {
    const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(m_parser));
    // Avoids building a std::string from a null pointer when the error code has no text.
    return text ? text : "unknown error";
}
