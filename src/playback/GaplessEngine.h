#pragma once
// Engines that can join two media without a gap: the next medium is opened ahead and
// starts right after the last sample of the current one, in the same output stream.
// The player arms it while the current medium plays; the end of the current medium is
// still reported, and the player's Open of the prepared location then takes the
// prepared medium over instead of opening it again.
#include <string>

class GaplessEngine {
public:
    virtual ~GaplessEngine() = default;

    // True when joins are made now (not while cross-fading, for instance).
    virtual bool IsGapless() = 0;
    // Opens `location` ahead, to follow the current medium. false when it can't: no
    // gapless joins now, nothing open, or the file doesn't open in this engine.
    virtual bool PrepareNext(const std::string& location) = 0;
    // Drops the prepared medium, also one that has already started.
    virtual void CancelNext() = 0;
    // The prepared location, "" when none.
    virtual std::string GetPreparedLocation() = 0;
    // When `location` is the prepared one, it becomes the current medium (playing if
    // the join has happened, stopped at its start otherwise) and the old one is
    // released; true then. false changes nothing.
    virtual bool TakePrepared(const std::string& location) = 0;
};
