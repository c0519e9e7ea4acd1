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

// The reply to a GET / with host in its Host header (none when empty), up to its end.
std::string Get(int port, const std::string& host)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            host.empty() ? "GET / HTTP/1.0\r\n\r\n" : "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
        if (write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            // The head, then as many bytes as it says the body holds.
            char buffer[65536];
            std::size_t wanted = std::string::npos;
            for (ssize_t n; reply.size() < wanted && (n = read(s, buffer, sizeof buffer)) > 0;) {
                reply.append(buffer, static_cast<std::size_t>(n));
                const std::size_t head = reply.find("\r\n\r\n");
                const std::size_t length = reply.find("\r\nContent-Length: ");
                if (head != std::string::npos && length != std::string::npos && length < head)
                    wanted = head + 4 + std::stoul(reply.substr(length + 18));
            }
        }
    }
    close(s);
    return reply;
}

std::string StatusOf(const std::string& reply)
{
    return reply.substr(0, reply.find("\r\n"));
}

// The monitor on an empty SQLite database of its own, on any free loopback port.
class ServingMonitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder_);
        std::ofstream{database_};
        const fs::path output = folder_ / "out";
        pid_ = fork();
        if (pid_ == 0) {
            if (freopen(output.c_str(), "w", stdout) == nullptr) _exit(127);
            execl(MONITOR_PROGRAM, MONITOR_PROGRAM, "--server", ("sqlite:" + database_.string()).c_str(), "--listen",
                  "127.0.0.1:0", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream in(output);
            std::string line;
            std::getline(in, line);
            if (const std::size_t at = line.find("http://127.0.0.1:"); at != std::string::npos)
                port_ = std::atoi(line.c_str() + at + 17);
        }
        ASSERT_GT(port_, 0);
        self_ = "127.0.0.1:" + std::to_string(port_);
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        fs::remove_all(folder_);
    }

    const fs::path folder_ = fs::temp_directory_path() / ("monitor-serving-" + std::to_string(getpid()));
    const fs::path database_ = folder_ / "line.db";
    pid_t pid_ = -1;
    int port_ = 0;
    std::string self_;
};

// A page of another site, its name resolved to 127.0.0.1, has the browser ask the monitor:
// refused, as the monitor's own names are answered.
TEST_F(ServingMonitor, AnswersOnlyRequestsThatNameItsLoopbackAddress)
{
    EXPECT_EQ(StatusOf(Get(port_, self_)), "HTTP/1.1 200 OK");
    EXPECT_EQ(StatusOf(Get(port_, "localhost:" + std::to_string(port_))), "HTTP/1.1 200 OK");
    EXPECT_NE(Get(port_, "").find("MEID line"), std::string::npos); // a script's HTTP/1.0 request, without a Host
    const std::string refused = Get(port_, "rebound.example:" + std::to_string(port_));
    EXPECT_EQ(StatusOf(refused), "HTTP/1.1 421 Misdirected Request");
    EXPECT_EQ(refused.find("MEID line"), std::string::npos);
}

// The database file replaced under the running monitor: the page says so rather than
// showing another file's figures, as the library refuses such a file to every program.
TEST_F(ServingMonitor, SaysTheDatabaseFileWasReplaced)
{
    ASSERT_NE(Get(port_, self_).find("no product"), std::string::npos);
    const fs::path other = folder_ / "other.db";
    std::ofstream{other};
    fs::rename(other, database_);
    const std::string page = Get(port_, self_);
    EXPECT_NE(page.find("The database file " + database_.string() + " was deleted or replaced"), std::string::npos)
        << page;
}

} // namespace
