// "services.xml": the web-service links of the menus, and the addresses built from them.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/ServicesRegistrationSrv.h"
#include "support/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzScratch::Get().Write("services.xml", data, size);
    ServicesRegistrationSrv services;
    services.ImportXMLFile(path);
    for (auto target : {ServicesRegistrationSrv::Artist, ServicesRegistrationSrv::Album, ServicesRegistrationSrv::Track})
        services.GetServicesFor(target);
    for (int i = 0; i < services.GetServicesCount(); ++i) {
        // Only web addresses come out (the scheme in any letter case).
        std::string address = services.BuildAddress(i, "A & B", "Al$tbum", "T\xc3\xadtle $a");
        for (char& c : address) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!address.empty() && address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0)
            __builtin_trap();
    }
    return 0;
}
