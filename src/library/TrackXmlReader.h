#pragma once
// Turns the elements of a track-list document into records as they stream past: the
// records are the "fulltrackrecord" elements at any depth below the first
// "fulltrackcollection" element; every element at any depth below a record may hold one
// of its fields. Names are compared without regard to letter case or a namespace prefix.
// Only texts and numbers of the track, album, artist and genre are read; keys are 0,
// counts -1.
#include <functional>
#include <string>
#include <vector>

#include "library/DataRecords.h"
#include "platform/expat/ExpatParser.h"

class TrackXmlReader : public ExpatParser::Handler {
public:
    using Sink = std::function<void(FullTrackRecord&&)>;
    explicit TrackXmlReader(Sink sink) : m_sink(std::move(sink)) {}

    void StartElement(const char* name, const char** attributes) override;
    void EndElement(const char* name) override;
    void Text(const char* text, size_t length) override;

    // After a fault: hands over the record being read, with the fields read so far.
    void Flush();

private:
    // An element open inside a record: its text is its first run of text that is not all
    // white space, as a document tree would give it.
    struct Open {
        std::string text;
        std::string run;
        bool hasText = false;
        bool percent = false;
    };
    void EndRun(Open& e);

    Sink m_sink;
    enum { BeforeCollection, InCollection, AfterCollection } m_state = BeforeCollection;
    long m_depth = 0;
    long m_collectionDepth = 0;
    long m_recordDepth = 0;  // 0: not inside a record
    FullTrackRecord m_record;
    std::vector<Open> m_open;  // the elements open inside the record
};
