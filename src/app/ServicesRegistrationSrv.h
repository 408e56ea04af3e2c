#pragma once
// The web-service links of the artist, album and track menus, read from "services.xml".
// A link's action holds markers ("$a" artist, "$l" album, "$t" title) that are replaced
// when it runs; only actions that begin with "web" are ever run, and only as a web address.
#include <string>
#include <vector>

class ServicesRegistrationSrv {
public:
    struct ServiceInfo {
        std::string name;
        std::string action;
        std::string creator;
        std::string appliesTo;
        int number = 0;
    };
    // What a link applies to: the marker its applies-to text must hold.
    enum Target { Artist, Album, Track };

    // Appends the file's links. False (and nothing appended) when the file cannot be read,
    // is not well-formed or carries a document type definition.
    bool ImportXMLFile(const std::string& path);
    // Appends a link (no check for duplicates).
    void Register(const std::string& name, const std::string& action, const std::string& creator,
                  const std::string& appliesTo);

    int GetServicesCount() const { return static_cast<int>(m_services.size()); }
    // nullptr outside the list.
    const ServiceInfo* GetServiceInfo(int index) const;
    // Indices (in the whole list) of the links that apply to that target, in list order.
    std::vector<int> GetServicesFor(Target target) const;

    // The final address of link `index` for those values: "" when the index is outside the
    // list, the action does not begin with "web" or the result is not an http(s) address.
    std::string BuildAddress(int index, const std::string& artist, const std::string& album,
                             const std::string& title) const;
    // Hands that address to the desktop (as one argument, never through a shell). False
    // when there is nothing to open or the desktop refused it.
    bool Execute(int index, const std::string& artist, const std::string& album, const std::string& title) const;

private:
    std::vector<ServiceInfo> m_services;
};
