// The monitor as a program: its help and version, the exit status 2 of a wrong command
// line, and 1 with cause and remedy when its database or address cannot be used; a missing
// SQLite file is never made.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1;
    std::string output;
};

Ran RunMonitor(const std::string& arguments)
{
    Ran run;
    if (FILE* pipe = popen((std::string(MONITOR_PROGRAM) + " " + arguments + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

TEST(MonitorProgram, AnswersEachCommandLineWithItsStatusAndWords)
{
    const fs::path folder = fs::temp_directory_path() / ("monitor-program-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path empty = folder / "empty.db";
    std::ofstream{empty};
    const fs::path missing = folder / "missing.db";

    // A port another program listens on.
    const int busy = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(busy, 1), 0);
    ASSERT_EQ(getsockname(busy, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    const struct {
        std::string arguments;
        int status;
        std::string says;
    } cases[] = {
        {"--help", 0, "Usage: meid-line-monitor"},
        {"--version", 0, "meid-line-monitor 1."},
        {"--bogus", 2, "meid-line-monitor: unknown option --bogus (meid-line-monitor --help)"},
        {"--listen 8440", 2, "--listen takes HOST:PORT"},
        {"--listen host.example:8440", 2, "--listen takes a numeric address, not host.example"},
        {"--server sqlite:" + missing.string(), 1, "there is no SQLite database file " + missing.string()},
        {"--server sqlite:" + empty.string() + " --password-file " + (folder / "none").string(), 1,
         "cannot read the password file"},
        {"--server sqlite:" + empty.string() + " --listen 127.0.0.1:" + port, 1,
         "cannot listen on 127.0.0.1 port " + port},
    };
    for (const auto& c : cases) {
        const Ran run = RunMonitor(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    }
    EXPECT_FALSE(fs::exists(missing));
    close(busy);
    fs::remove_all(folder);
}

// The status line of a GET / with host in its Host header.
std::string StatusOf(int port, const std::string& host)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
        if (write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; reply.find("\r\n\r\n") == std::string::npos && (n = read(s, buffer, sizeof buffer)) > 0;)
                reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(s);
    return reply.substr(0, reply.find("\r\n"));
}

// A page of another site, its name resolved to 127.0.0.1, has the browser ask the monitor:
// refused, as the monitor's own names are answered.
TEST(MonitorProgram, AnswersOnlyRequestsThatNameItsLoopbackAddress)
{
    const fs::path folder = fs::temp_directory_path() / ("monitor-host-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path database = folder / "line.db";
    std::ofstream{database};
    const fs::path output = folder / "out";
    const pid_t monitor = fork();
    if (monitor == 0) {
        freopen(output.c_str(), "w", stdout);
        execl(MONITOR_PROGRAM, MONITOR_PROGRAM, "--server", ("sqlite:" + database.string()).c_str(), "--listen",
              "127.0.0.1:0", static_cast<char*>(nullptr));
        _exit(127);
    }
    int port = 0;
    for (int i = 0; i < 200 && port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(output);
        std::string line;
        std::getline(in, line);
        if (const std::size_t at = line.find("http://127.0.0.1:"); at != std::string::npos)
            port = std::atoi(line.c_str() + at + 17);
    }
    ASSERT_GT(port, 0);
    const std::string self = ":" + std::to_string(port);
    EXPECT_EQ(StatusOf(port, "127.0.0.1" + self), "HTTP/1.1 200 OK");
    EXPECT_EQ(StatusOf(port, "localhost" + self), "HTTP/1.1 200 OK");
    EXPECT_EQ(StatusOf(port, "rebound.example" + self), "HTTP/1.1 421 Misdirected Request");
    kill(monitor, SIGTERM);
    int status = 0;
    waitpid(monitor, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::remove_all(folder);
}

} // namespace
