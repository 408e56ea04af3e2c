#pragma once
// The receiving side of CopyDataViewer: the external log viewer's window listens on its
// socket, takes the lines of every program that connects (of the same user only), hands
// each to a handler and confirms it. Driven by Poll from the window's own loop.
#include <functional>
#include <string>
#include <vector>

class CopyDataReceiver {
public:
    using LineHandler = std::function<void(const std::string& line)>;
    // A record longer than this ends its connection.
    static constexpr size_t kMaxRecordBytes = 1u << 16;

    explicit CopyDataReceiver(LineHandler handler);
    ~CopyDataReceiver();
    CopyDataReceiver(const CopyDataReceiver&) = delete;
    CopyDataReceiver& operator=(const CopyDataReceiver&) = delete;

    // False when another window already answers there or the socket cannot be made. A
    // socket left by a window that died is replaced.
    bool Listen(const std::string& socketPath);
    // Accepts connections and reads the lines that arrived, waiting at most timeoutMs
    // for something to happen (0: only what is there).
    void Poll(int timeoutMs);
    size_t GetClientCount() const { return m_clients.size(); }

private:
    struct Client {
        int fd;
        std::string buffer;
    };
    // False when the client is to be dropped.
    bool Read(Client& client);

    LineHandler m_handler;
    std::string m_path;
    int m_listenFd = -1;
    std::vector<Client> m_clients;
};
