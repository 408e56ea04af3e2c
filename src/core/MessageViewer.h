#pragma once
// Where PrgAPI shows notifications to the user (the player control bar implements it).
#include <string>

class MessageViewer {
public:
    virtual ~MessageViewer() = default;
    virtual int ShowMessage(const std::string& text, const std::string& title, int type) = 0;
};
