/*
 * Opens the first of several library names that dlopen accepts and looks symbols up in it. Only
 * the first error is kept, and a successful load clears it.
 */
#include "platform/dl/SharedLibrary.h"

#include <dlfcn.h>

SharedLibrary::SharedLibrary(std::initializer_list<const char*> sonames) {
    for (const char* soname : sonames) {
        // RTLD_NOW resolves every symbol at load time. RTLD_LOCAL keeps the library's symbols out
        // of the global namespace, so they are reached only through dlsym.
        m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (m_handle) {
            m_name = soname;
            m_error.clear();
            return;
        }
        if (m_error.empty()) {
            const char* why = dlerror();
            m_error = std::string("cannot load ") + soname + ": " + (why ? why : "unknown error");
        }
    }
}

void* SharedLibrary::Symbol(const char* name) {
    if (!m_handle) return nullptr;
    void* p = dlsym(m_handle, name);
    if (!p && m_error.empty()) m_error = m_name + " lacks " + name;
    return p;
}
