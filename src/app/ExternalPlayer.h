#pragma once
// The programs outside Harmoria that play or enqueue tracks. Playing opens the file with
// the desktop's default program for it; enqueueing needs a program that offers it: the
// command line of the setting ExternalPlayer/"Enqueue", else the "enqueue" action of the
// desktop entry of the desktop's default audio program. Commands are argument lists,
// never handed to a shell.
#include <string>
#include <vector>

class AppSettings;

class ExternalPlayer {
public:
    // The Exec line ("program --add %F", desktop-entry syntax) that enqueues files; empty
    // when no program offers it. settings may be null.
    static std::string EnqueueCommand(AppSettings* settings);
    // The argument lists that run the Exec line on the files: one list for "%F"/"%U" (or
    // no file code: the files go at the end), one list per file for "%f"/"%u". Quoting
    // and escapes as in desktop entries; other field codes are dropped. Empty when the
    // line is malformed or names no program.
    static std::vector<std::vector<std::string>> Commands(const std::string& exec, const std::vector<std::string>& files);

    // The desktop file name ("x.desktop") of the default program for the MIME type, from
    // the mimeapps.list files of the XDG folders; empty when none is set.
    static std::string DefaultDesktopFile(const std::string& mimeType);
    // The full path of a desktop file name in the XDG application folders; empty when absent.
    static std::string FindDesktopFile(const std::string& name);
    // The Exec line of the desktop entry's enqueue action (an action whose id or name is
    // "enqueue", in any case); empty when it has none.
    static std::string EnqueueActionOf(const std::string& desktopFilePath);
};
