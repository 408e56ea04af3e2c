/*
 * Test helpers built on POSIX calls. TempDir makes a private folder with mkdtemp and removes it
 * recursively when destroyed. RunProgram forks and execs a command without a shell, optionally
 * reading all of its stdout through a pipe before it waits, and MakeTone builds an ffmpeg aevalsrc
 * command line and hands it to RunProgram. The remaining functions read and write whole files in
 * binary mode, report peak memory from getrusage and try a loopback connection. ScopedEnv saves a
 * variable's old state when constructed and puts it back when destroyed.
 */
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X's in the buffer
    // itself, which is why tmpl.data() is passed.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/harmoria-test-XXXXXX";
    char* made = mkdtemp(tmpl.data());
    // On failure m_path stays empty, and the destructor then removes nothing.
    m_path = made ? made : "";
}

TempDir::~TempDir() {
    if (m_path.empty()) return;
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing inside a destructor.
    std::filesystem::remove_all(m_path, ec);
}

int RunProgram(const std::vector<std::string>& argv, std::string* capturedStdout) {
    int pipefd[2] = {-1, -1};
    // The pipe exists only when output is captured; failing to make it is reported as -1, the same
    // as a failed fork.
    if (capturedStdout && pipe(pipefd) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) return -1;
    // In the child, stdin and stderr go to /dev/null and stdout goes to the pipe's write end or to
    // /dev/null; both original pipe ends are closed after dup2, so fd 1 is the child's only
    // writer.
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        if (capturedStdout) {
            dup2(pipefd[1], 1);
            close(pipefd[0]);
            close(pipefd[1]);
        } else {
            dup2(devnull, 1);
        }
        dup2(devnull, 2);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails; the child then exits with 127.
        _exit(127);
    }
    if (capturedStdout) {
        // The parent's copy of the write end must be closed first, or read would never see end of
        // file and the loop would block.
        close(pipefd[1]);
        char buf[4096];
        ssize_t n;
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0) capturedStdout->append(buf, n);
        close(pipefd[0]);
    }
    int status = 0;
    // Output is drained before waiting, so a child with a lot of output cannot stall on a full
    // pipe while the parent waits for it.
    waitpid(pid, &status, 0);
    // A child killed by a signal reports -1, the same as one that never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MakeTone(const std::string& path, double frequency, double seconds, double dbfs,
              const std::vector<std::string>& extraArgs) {
    // aevalsrc gives the exact peak asked for (the sine source is fixed at -18 dBFS, and a
    // mono-to-stereo upmix would take 3 dB more).
    std::ostringstream wave;
    wave.precision(10);
    // dBFS becomes linear amplitude: -6 dBFS gives 10^(-0.3) ≈ 0.501, so the expression is
    // 0.501*sin(2*PI*f*t).
    wave << std::pow(10.0, dbfs / 20.0) << "*sin(2*PI*" << frequency << "*t)";
    std::ostringstream src;
    // The same expression twice, separated by '|', makes two identical channels.
    src << "aevalsrc=" << wave.str() << "|" << wave.str() << ":s=44100:d=" << seconds;
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi",
                                     "-i", src.str(), "-af", "aformat=channel_layouts=stereo"};
    // Extra arguments go after the input and filter options and before the path, so ffmpeg applies
    // them to the output.
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    argv.push_back(path);
    return RunProgram(argv) == 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    return static_cast<bool>(out);
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is already in KiB, so it is returned unconverted.
    return usage.ru_maxrss;
}

bool CanConnectLocal(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // Only a completed connect counts; a port with no listener makes connect fail and gives false.
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = getenv(name);
    // m_had separates an unset variable from one set to an empty string, so the destructor knows
    // whether to call setenv or unsetenv.
    m_had = old != nullptr;
    if (old) m_old = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
    else unsetenv(m_name.c_str());
}

}  // namespace testsupport
