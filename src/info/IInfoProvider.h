#pragma once
// The contract between the program and its information providers, built-in and plug-in.
//
// A provider answers one request (the biography of an artist, the pictures of an album...)
// with a sequence of candidate results that the caller pulls one at a time.
//
// Plug-in libraries ("*.so" in the "InfoProviders/" folder) are compiled against this header
// alone, so everything here is plain: ints, bools and zero-terminated UTF-8 texts, and the
// virtual operations keep the order below (the vtable is the binary interface; compile the
// plug-in with g++ or clang for the same architecture). A plug-in exports, with C linkage:
//     int            GetInfoProviderCount();
//     IInfoProvider* CreateInfoProvider(int index);      // 0 .. count-1; null on failure
//     void           DeleteInfoProvider(IInfoProvider*);  // destroys what CreateInfoProvider made
// The host calls only OpenRequest, GetNextResult, GetRequest, AddResult, DeleteCurrentResult,
// CanHandle, GetModuleInfo (1..8), SetInternetSession and GetInternetSession on a plug-in
// object, possibly from a worker thread (one thread at a time per object); never its
// destructor, Clone or its setting operations. Texts it returns stay owned by the object.

class InternetSession;

// Kinds of requests and results. Only 1..6 are used by the program; 7..13 are reserved.
enum InfoRequestKind {
    IRK_ArtistInfo = 1,     // needs artist
    IRK_ArtistPicture = 2,  // needs artist
    IRK_AlbumInfo = 3,      // needs artist, album
    IRK_AlbumPicture = 4,   // needs artist, album
    IRK_Lyrics = 5,         // needs artist, title
    IRK_Tablatures = 6,     // needs artist, title
    IRK_Last = 13
};

// Texts are borrowed and null when absent; a provider copies what it keeps.
struct InfoRequest {
    int kind = 0;
    const char* title = nullptr;
    const char* album = nullptr;
    const char* artist = nullptr;
    // Hints after the four fields above, for providers that can use them: lyrics requests
    // carry the track's album and length. A plug-in built against the four fields never
    // reads them, so the host never reads them back from a plug-in's GetRequest.
    const char* albumHint = nullptr;
    int lengthSeconds = 0;  // 0: unknown
};

// Texts are owned by the provider and valid until its next call. `text` is the information
// itself or the full path of a picture file; `providerName` is the source shown to the user.
struct InfoResult {
    int kind = 0;
    const char* text = nullptr;
    const char* providerName = nullptr;
};

enum ProviderSettingType {
    PST_Int = 1,   // integer; a list of choices when `choices` is set
    PST_Bool = 2,  // integer shown as a check box
    PST_Text = 3
};

struct ProviderSettingInfo {
    int type = 0;
    const char* name = nullptr;  // also the key in the provider's settings section
    int reserved = 0;
    const char* const* choices = nullptr;  // null-terminated names of an integer's values
};

// Indexes of GetModuleInfo.
enum InfoProviderModuleInfo {
    IPI_File = 0,         // plug-in library path; null for built-in providers
    IPI_UniqueID = 1,     // four upper-case letters
    IPI_Name = 2,         // display name, also the settings section
    IPI_Author = 3,
    IPI_VersionStr = 4,
    IPI_Build = 5,        // decimal text; the higher build wins between equal ids
    IPI_Description = 6,
    IPI_WebSite = 7,
    IPI_Email = 8
};

class IConfigurable {
public:
    virtual ~IConfigurable() {}
    // False when index is past the last setting.
    virtual bool GetSettingInfo(int index, ProviderSettingInfo& info) = 0;
    virtual int GetIntSetting(int index) = 0;
    virtual const char* GetStringSetting(int index) = 0;
    virtual void SetIntSetting(int index, int value) = 0;
    virtual void SetStringSetting(int index, const char* text) = 0;
};

class IInfoProvider : public IConfigurable {
public:
    // A new independent instance with the same internet session and setting values; the
    // caller owns it.
    virtual IInfoProvider* Clone() = 0;
    // Checks and keeps the request and restarts the candidates; false if not handled.
    virtual bool OpenRequest(const InfoRequest* request) = 0;
    // Blocking (network or disk): true with the next candidate, false when none is left.
    virtual bool GetNextResult(InfoResult& result) = 0;
    virtual const InfoRequest& GetRequest() = 0;
    // Stores a result in the provider's own store (the picture cache only).
    virtual bool AddResult(const InfoResult* result) = 0;
    // Removes the last returned candidate from the provider's own store (the picture cache only).
    virtual bool DeleteCurrentResult() = 0;
    virtual bool CanHandle(int kind) = 0;
    // Null for unknown indexes.
    virtual const char* GetModuleInfo(int index) = 0;
    virtual void SetInternetSession(InternetSession* session) = 0;
    virtual InternetSession* GetInternetSession() = 0;
};

// The plug-in library's exports.
extern "C" {
typedef int (*GetInfoProviderCountFn)();
typedef IInfoProvider* (*CreateInfoProviderFn)(int index);
typedef void (*DeleteInfoProviderFn)(IInfoProvider* provider);
}
