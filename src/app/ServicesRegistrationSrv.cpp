#include "app/ServicesRegistrationSrv.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include <pugixml.hpp>

#include "core/Qlog.h"
#include "app/AppUserInterface.h"
#include "app/PrgAPI.h"
#include "core/Utf8Text.h"

namespace {

// A value put into an address: "&" would start another query field and a blank or a
// control character would end the address, so these are encoded.
std::string EncodeValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '&' || c == ' ' || c < 0x20 || c == 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out;
}

const char* Marker(ServicesRegistrationSrv::Target target) {
    switch (target) {
        case ServicesRegistrationSrv::Artist: return "$a";
        case ServicesRegistrationSrv::Album: return "$l";
        default: return "$t";
    }
}

}  // namespace

bool ServicesRegistrationSrv::ImportXMLFile(const std::string& path) {
    TRACEST("@3 ServicesRegistrationSrv::ImportXMLFile.");
    pugi::xml_document doc;
    // Document types are kept in the tree only so that a file carrying one can be refused:
    // nothing in this file may define its own entities.
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str(), pugi::parse_default | pugi::parse_doctype);
    if (!parsed) {
        TRACE("@1 ServicesRegistrationSrv::ImportXMLFile. Cannot read '%s': %s\r\n", path.c_str(),
              parsed.description());
        return false;
    }
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_doctype) {
            TRACE("@1 ServicesRegistrationSrv::ImportXMLFile. Document type refused: '%s'\r\n", path.c_str());
            return false;
        }
    }
    // In document order: after the first "services" element, every "service" element;
    // an absent attribute keeps the previous element's value.
    struct Walker : pugi::xml_tree_walker {
        ServicesRegistrationSrv* self = nullptr;
        bool inServices = false;
        std::string name, action, appliesTo, creator, icon;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() != pugi::node_element) return true;
            if (!inServices) {
                inServices = std::strcmp(node.name(), "services") == 0;
                return true;
            }
            if (std::strcmp(node.name(), "service") != 0) return true;
            const auto take = [&node](const char* attr, std::string& value) {
                if (pugi::xml_attribute a = node.attribute(attr)) value = a.value();
            };
            take("name", name);
            take("action", action);
            take("appliesto", appliesTo);
            take("creator", creator);
            take("icon", icon);  // read, not used: the menus look for "serviceicons/<name>.bmp"
            if (!name.empty() && !action.empty()) self->Register(name, action, creator, appliesTo);
            return true;
        }
    } walker;
    walker.self = this;
    doc.traverse(walker);
    return true;
}

void ServicesRegistrationSrv::Register(const std::string& name, const std::string& action, const std::string& creator,
                                       const std::string& appliesTo) {
    TRACEST("@3 ServicesRegistrationSrv::Register.");
    m_services.push_back({name, action, creator, appliesTo, 0});
}

const ServicesRegistrationSrv::ServiceInfo* ServicesRegistrationSrv::GetServiceInfo(int index) const {
    if (index < 0 || index >= GetServicesCount()) return nullptr;
    return &m_services[static_cast<size_t>(index)];
}

std::vector<int> ServicesRegistrationSrv::GetServicesFor(Target target) const {
    std::vector<int> found;
    const char* marker = Marker(target);
    for (size_t i = 0; i < m_services.size(); ++i)
        if (m_services[i].appliesTo.find(marker) != std::string::npos) found.push_back(static_cast<int>(i));
    return found;
}

std::string ServicesRegistrationSrv::BuildAddress(int index, const std::string& artist, const std::string& album,
                                                  const std::string& title) const {
    const ServiceInfo* info = GetServiceInfo(index);
    if (!info) return {};
    const std::string values[] = {EncodeValue(artist), EncodeValue(album), EncodeValue(title)};
    // One pass over the action: a marker inside a substituted value stays text.
    std::string text;
    const std::string& action = info->action;
    for (size_t i = 0; i < action.size(); ++i) {
        if (action[i] == '$' && i + 1 < action.size()) {
            const char m = action[i + 1];
            const int which = m == 'a' ? 0 : m == 'l' ? 1 : m == 't' ? 2 : -1;
            if (which >= 0) {
                text += values[which];
                ++i;
                continue;
            }
        }
        text += action[i];
    }
    if (text.compare(0, 3, "web") != 0 || text.size() <= 4) return {};
    std::string address;
    for (size_t i = 4; i < text.size(); ++i) {
        if (text[i] == '"') address += "%22";
        else if (text[i] == ' ') address += "%20";
        else address += text[i];
    }
    // Only a web address goes to the desktop: anything else (a program, a local file, an
    // option-like argument) could be started or opened by it.
    if (!Utf8Text::StartsWithNoCase(address, "http://") && !Utf8Text::StartsWithNoCase(address, "https://")) return {};
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return {};
    }
    return address;
}

bool ServicesRegistrationSrv::Execute(int index, const std::string& artist, const std::string& album,
                                      const std::string& title) const {
    TRACEST("@3 ServicesRegistrationSrv::Execute.");
    const std::string address = BuildAddress(index, artist, album, title);
    if (address.empty()) {
        if (GetServiceInfo(index)) TRACE("@3 ServicesRegistrationSrv::Execute. Not a web link: %d\r\n", index);
        return false;
    }
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    return ui && ui->OpenWithDefaultApp(address);
}
