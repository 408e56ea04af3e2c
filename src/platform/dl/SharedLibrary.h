#pragma once
// A shared library opened at run time, for the big media libraries (FFmpeg, SDL, libmpv):
// linking them makes every start of every program pay for loading a hundred or more
// libraries they pull in, even when nothing is played. The library stays loaded for the
// life of the process (their threads may outlive any one user), so there is no close.
#include <initializer_list>
#include <string>

class SharedLibrary {
public:
    // Opens the first of the given sonames that loads; on failure IsOpen() is false and
    // Error() says why.
    explicit SharedLibrary(std::initializer_list<const char*> sonames);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    // The first failure (open or a missing symbol); empty when all went well.
    const std::string& Error() const { return m_error; }
    bool Ok() const { return m_handle && m_error.empty(); }

    // Looks up `name` into *fn; a missing symbol is recorded in Error().
    template <typename F>
    bool Bind(const char* name, F* fn) {
        *fn = reinterpret_cast<F>(Symbol(name));
        return *fn != nullptr;
    }

private:
    void* Symbol(const char* name);

    void* m_handle = nullptr;
    std::string m_name;
    std::string m_error;
};
