#pragma once
// Writes a record document as a stream: the root, one element per record, one element
// per field, straight into a file beside the target that replaces the target only once
// it is complete. Memory stays flat however many records go out, and no reader ever
// sees half a file.
#include <cstdio>
#include <string>

class XmlRecordWriter {
public:
    explicit XmlRecordWriter(std::string path) : m_path(std::move(path)) {}
    ~XmlRecordWriter();  // an unfinished file is removed
    XmlRecordWriter(const XmlRecordWriter&) = delete;
    XmlRecordWriter& operator=(const XmlRecordWriter&) = delete;

    // Creates the file beside the target and starts the root element.
    bool Begin(const char* root, std::string* error);
    void OpenElement(const char* name);
    void CloseElement(const char* name);
    // An element holding the text (escaped here; the caller makes it valid UTF-8), with an
    // encoding attribute when one is given.
    void Field(const char* name, const std::string& text, const char* encoding = nullptr);
    // Ends the root, puts the file on the disk and over the target. False with the
    // reason when any write failed.
    bool Finish(std::string* error);

private:
    void Put(const char* data, size_t size);
    void Put(const char* text);
    void Fail(const char* what, int err, std::string* error);

    std::string m_path;
    std::string m_temp;
    std::string m_root;
    FILE* m_file = nullptr;
    int m_err = 0;
};
