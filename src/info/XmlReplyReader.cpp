/*
 * Parses a reply with pugixml, refuses any reply carrying a document type declaration, and
 * flattens the tree into a list of start and end events with depths. Find walks forward through
 * that list from m_pos and sets m_current to the match, and Text gathers the direct text and CDATA
 * children of m_current.
 */
#include "info/XmlReplyReader.h"

bool XmlReplyReader::Load(const std::string& reply) {
    pugi::xml_parse_result ok = m_doc.load_buffer(reply.data(), reply.size(),
                                                  pugi::parse_default | pugi::parse_doctype);
    if (!ok) return false;
    for (pugi::xml_node n = m_doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype) return false;
    Flatten(m_doc, -1);
    return true;
}

bool XmlReplyReader::Find(const char* name, int depth) {
    for (; m_pos < m_events.size(); ++m_pos) {
        const Event& e = m_events[m_pos];
        // Reaching the end of the enclosing element stops without advancing m_pos, so a later Find
        // at the same depth fails there too.
        if (!e.start && e.depth == depth - 1) return false;
        if (e.start && LocalName(e.node) == name) {
            ++m_pos;
            m_current = e.node;
            return true;
        }
    }
    return false;
}

std::string XmlReplyReader::Text() const {
    std::string text;
    for (pugi::xml_node c = m_current.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
    return text;
}

std::string XmlReplyReader::LocalName(pugi::xml_node node) {
    std::string name = node.name();
    size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

void XmlReplyReader::Flatten(pugi::xml_node root, int) {
    int depth = -1;
    pugi::xml_node n = root.first_child();
    while (n) {
        if (n.type() == pugi::node_element) {
            // A leaf element gets its end event right after its start.
            m_events.push_back({true, depth + 1, n});
            if (n.first_child()) {
                ++depth;
                n = n.first_child();
                continue;
            }
            m_events.push_back({false, depth + 1, n});
        }
        // Next sibling, closing the elements left on the way up.
        while (n && !n.next_sibling()) {
            n = n.parent();
            // Climbing back to the root ends the walk; the root itself has no events.
            if (!n || n == root) {
                n = pugi::xml_node();
                break;
            }
            m_events.push_back({false, depth, n});
            --depth;
        }
        if (n) n = n.next_sibling();
    }
}
