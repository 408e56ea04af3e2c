#pragma once
// Asks where to save a translation template and writes it (the languages page uses it).
class QWidget;

class CLanguageTemplate {
public:
    // includeIndex: the language list entry whose texts go in, or -1 for none. False
    // when the user cancels or the file cannot be written.
    static bool Create(QWidget* parent, int includeIndex);
};
