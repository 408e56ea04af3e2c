#pragma once
// A forward-only walk over an XML reply, element by element, as a pull reader sees it:
// every element start and end with its depth (the document element has depth 0).
#include <pugixml.hpp>

#include <string>
#include <vector>

class XmlReplyReader {
public:
    // False for a reply that is not well-formed XML or that carries a document type
    // declaration (never processed).
    bool Load(const std::string& reply);

    // Moves to the next start of an element with this local name. Fails (and stays there)
    // at the end of the element that encloses the elements of this depth, or at the end.
    bool Find(const char* name, int depth);

    // The text of the element found last.
    std::string Text() const;
    pugi::xml_node Current() const { return m_current; }

private:
    struct Event {
        bool start;
        int depth;
        pugi::xml_node node;
    };
    static std::string LocalName(pugi::xml_node node);
    // Iterative: a reply nested thousands deep must not exhaust the stack.
    void Flatten(pugi::xml_node root, int);

    pugi::xml_document m_doc;
    std::vector<Event> m_events;
    size_t m_pos = 0;
    pugi::xml_node m_current;
};
