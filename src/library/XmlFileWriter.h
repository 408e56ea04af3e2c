#pragma once
// Output of the XML writer into an open file, remembering the first failure.
#include <pugixml.hpp>

#include <cstdio>

class XmlFileWriter : public pugi::xml_writer {
public:
    explicit XmlFileWriter(FILE* f) : m_file(f) {}
    void write(const void* data, size_t size) override;
    // The first failure's errno value; 0 while every write went through.
    int Error() const { return m_err; }

private:
    FILE* m_file;
    int m_err = 0;
};
