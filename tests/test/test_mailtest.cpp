// The mail test against a real SMTP server started on a free loopback port, and against a
// scripted server that refuses chosen receivers; the settings and what refuses them.
#include "test_support.h"

#include "tavik/core/error.h"
#include "tavik/test/mailtest.h"
#include "tavik/utils/logger.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

// Exercises mailtest_v1 and mailtest_v2 over real loopback sockets. Both servers get their port
// from listen_loopback: RealServer gives it up and spawns aiosmtpd on it, while ScriptedServer
// keeps the socket and answers one connection on its own thread. Tests hand the port to the client
// through settings_for and then compare the output, the log and what the server recorded. The
// scripted server's records are filled by its thread, so wait() has to come before they are read.
extern char** environ;

namespace
{

using namespace tavik;
using namespace tavik::test::mailtest;
using utils::logger::CaptureSink;
using utils::logger::Level;

/// A listening loopback socket on a port the system chose.
int listen_loopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes bind() pick a free port; getsockname() below overwrites address with the one
    // chosen.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    // The chain stops at the first failure, so bind() is not tried on a bad descriptor, and port
    // is written only when all four calls succeeded.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
        throw std::runtime_error("cannot listen on the loopback interface");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Only completes a TCP connect and closes it; no SMTP is spoken. Do not probe a ScriptedServer
// with it, since that would use up the single connection it accepts.
bool accepts_connections(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Only host and port change; sender and receiver keep their MailSettings defaults, which the
// expected addresses in the delivery tests depend on.
MailSettings settings_for(int port)
{
    MailSettings s;
    s.host = "127.0.0.1";
    s.port = port;
    return s;
}

/// Debian's aiosmtpd on a free loopback port, storing what it receives in a maildir.
class RealServer
{
public:
    explicit RealServer(const std::filesystem::path& maildir)
        : maildir_(maildir)
    {
        // The port is free when chosen but may be taken before the server binds it (tests run
        // in parallel): a server that exits at once is started again on another port.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (start())
            {
                return;
            }
        }
        // The destructor does not run when the constructor throws, but each failed start() has
        // already reaped its child, so no process is left behind.
        throw std::runtime_error("the SMTP server (python3-aiosmtpd) exits at start-up");
    }
    ~RealServer()
    {
        stop();
    }

    /// The messages received so far, each as the server stored it.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> all;
        const auto fresh = maildir_ / "new";
        // A missing folder counts as no messages rather than an error.
        if (!std::filesystem::exists(fresh))
        {
            return all;
        }
        // Directory iteration has no set order, so callers must not take the first element for the
        // first message sent.
        for (const auto& entry : std::filesystem::directory_iterator(fresh))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }

    int port = 0;

private:
    /// Starts the server on a port that is free now; false when it exited before it listened.
    bool start()
    {
        // The socket serves only to learn a free port number; it is closed at once because the
        // server has to bind the port itself.
        const int fd = listen_loopback(port);
        ::close(fd);
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        const std::string dir = maildir_.string();
        std::vector<std::string> args{
            tavik::test::k_python,       "-m", "aiosmtpd", "-n", "-l", listen, "-c",
            "aiosmtpd.handlers.Mailbox", dir};
        // posix_spawn() takes writable char pointers ending in a null one. They point into the
        // strings of args, so args must stay unchanged and alive until the call returns.
        std::vector<char*> argv;
        for (std::string& a : args)
        {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // The result is an error number, zero on success. No PATH search takes place, so argv[0]
        // has to be a full path.
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        {
            throw std::runtime_error("cannot start the SMTP server");
        }
        // Waits up to 400 × 50 ms, about 20 seconds. If the time runs out while the child still
        // runs, start() returns true all the same; the delivery test therefore checks the port
        // once more.
        for (int i = 0; i < 400 && !accepts_connections(port); ++i)
        {
            // With WNOHANG the call gives 0 while the child runs and its pid once it has ended.
            // That also reaps it, so pid_ is cleared to keep stop() from signalling a number the
            // system may reuse.
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
            {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Still running once the port answers: the answer is this server's.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
        {
            // The port answered although this child is gone, so another process holds it; the
            // constructor then tries a new port.
            pid_ = -1;
            return false;
        }
        return true;
    }
    void stop()
    {
        // The guard matters: kill() with pid -1 would signal every process this user may signal.
        if (pid_ > 0)
        {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    std::filesystem::path maildir_;
    // Positive while there is a child that stop() must end and wait for, -1 otherwise.
    pid_t pid_ = -1;
};

/// A one-connection SMTP server that answers from a script: the receivers in `refused` get
/// 550, everything else is accepted. It records the commands and the message data.
class ScriptedServer
{
public:
    // Members are initialised in declaration order, not in the order of a list: the records and
    // refused_ first, then listener_, and thread_ last, so serve() starts on a complete object.
    explicit ScriptedServer(std::set<std::string> refused)
        : refused_(std::move(refused))
        , listener_(listen_loopback(port))
        , thread_(
              [this]
              {
                  serve();
              })
    {
    }
    // Shutting down the listening socket wakes an accept() that is still blocked, so join()
    // returns even if no client ever connected. After wait(), the join is on the idle replacement
    // thread.
    ~ScriptedServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }

    /// Waits for the exchange to end.
    void wait()
    {
        thread_.join();
        // A thread can be joined only once. The empty one put here gives the destructor something
        // to join; without it that join would throw.
        thread_ = std::thread([] {});
    }

    // Must stay declared before listener_, whose initialiser writes the chosen port here; declared
    // later, the 0 would overwrite it.
    int port = 0;
    // Command lines without their CRLF, in order of arrival; lines of the message body go to data
    // instead. The server thread appends here, so read it only after wait().
    std::vector<std::string> commands;
    std::string data;

private:
    // MSG_NOSIGNAL keeps a client that has hung up from killing the test process with SIGPIPE. The
    // result is ignored because the next recv() notices the closed connection.
    void say(int fd, const std::string& line)
    {
        const std::string text = line + "\r\n";
        (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }

    // Bytes beyond the line stay in buffer for the next call, since one recv() may bring half a
    // line or several. With "NOOP\r\nQU" in buffer, line becomes "NOOP" and "QU" waits for the
    // rest. Returns false when the peer closes or an error occurs.
    bool read_line(int fd, std::string& buffer, std::string& line)
    {
        for (;;)
        {
            const std::size_t end = buffer.find("\r\n");
            if (end != std::string::npos)
            {
                line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                return true;
            }
            char chunk[1024];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
            {
                return false;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void serve()
    {
        const int fd = ::accept(listener_, nullptr, nullptr);
        // This is the way out when the destructor shuts the listener down before a client came.
        if (fd < 0)
        {
            return;
        }
        say(fd, "220 scripted ESMTP");
        std::string buffer;
        std::string line;
        while (read_line(fd, buffer, line))
        {
            commands.push_back(line);
            // The verbs compared below all have four letters and must be in upper case; a shorter
            // line is taken whole and falls through to the general 250 reply.
            const std::string verb = line.substr(0, 4);
            if (verb == "EHLO" || verb == "HELO" || verb == "MAIL")
            {
                say(fd, "250 OK");
            }
            else if (verb == "RCPT")
            {
                const std::size_t open = line.find('<');
                // For "RCPT TO:<a@b>" open is 8 and '>' is at 12, so 12 - 8 - 1 = 3 characters are
                // taken: "a@b".
                const std::string who = line.substr(open + 1, line.find('>') - open - 1);
                say(fd, refused_.count(who) != 0 ? "550 5.1.1 no such user" : "250 OK");
            }
            else if (verb == "DATA")
            {
                say(fd, "354 go ahead");
                std::size_t end;
                // The search runs before the first recv() because the body may already have come
                // in along with the DATA line.
                while ((end = buffer.find("\r\n.\r\n")) == std::string::npos)
                {
                    char chunk[1024];
                    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                    if (n <= 0)
                    {
                        break;
                    }
                    buffer.append(chunk, static_cast<std::size_t>(n));
                }
                // The line break before the closing dot belongs to the five-byte end mark, so it
                // is not part of data; end + 5 skips the whole mark and leaves any following
                // command in buffer.
                data = buffer.substr(0, end);
                buffer.erase(0, end + 5);
                say(fd, "250 queued");
            }
            else if (verb == "QUIT")
            {
                say(fd, "221 bye");
                break;
            }
            else
            {
                say(fd, "250 OK");
            }
        }
        ::close(fd);
    }

    std::set<std::string> refused_;
    int listener_;
    std::thread thread_;
};

// The second test's message as it should travel: SMTP lines end in CRLF, while k_message_v2 holds
// bare line feeds.
std::string crlf_message()
{
    std::string out;
    for (char c : k_message_v2)
    {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

TEST(MailTest, MessageOfTheSecondTestIsBodyTextOnly)
{
    EXPECT_EQ(k_message_v2.size(), 93U);
    // 24 characters: a line feed, 8 spaces, the 14 of "Subject: Test1" and a line feed. The
    // leading empty line ends the header section, so this Subject is body text.
    EXPECT_EQ(k_message_v2.substr(0, 24), "\n        Subject: Test1\n");
    const std::string v1 = message_v1(MailSettings{});
    EXPECT_EQ(v1, "Content-Type: text/plain; charset=\"us-ascii\"\r\nMIME-Version: 1.0\r\n"
                  "Content-Transfer-Encoding: 7bit\r\nSubject: The contents of test\r\n"
                  "From: tavik@example.org\r\nTo: tavik@example.org\r\n\r\nTesting");
}

TEST(MailTest, BothTestsDeliverToARealLocalServer)
{
    tavik::test::TempDir dir;
    RealServer server(dir / "mail");
    ASSERT_TRUE(accepts_connections(server.port)) << "the SMTP server (python3-aiosmtpd) did "
                                                     "not start";
    std::ostringstream out;
    mailtest_v2(settings_for(server.port), out);
    EXPECT_EQ(out.str(), "Successfully sent email\n");
    mailtest_v1(settings_for(server.port));
    std::vector<std::string> got = server.messages();
    ASSERT_EQ(got.size(), 2U);
    // Puts the message without "Testing", from mailtest_v2, first, whatever order the folder gave.
    std::sort(got.begin(), got.end(),
              [](const std::string& a, const std::string& b)
              {
                  return a.find("Testing") == std::string::npos &&
                         b.find("Testing") != std::string::npos;
              });
    // The server adds X-RcptTo from the SMTP envelope, so it shows who was really addressed,
    // whatever the message text says.
    EXPECT_NE(got[0].find("X-RcptTo: tavik@example.org, receiver@example.org"), std::string::npos)
        << got[0];
    EXPECT_NE(got[0].find("\n        Subject: Test1\n        This is a test"), std::string::npos)
        << got[0];
    EXPECT_NE(got[1].find("Subject: The contents of test"), std::string::npos) << got[1];
    // The line break right after the address proves that there was no second receiver.
    EXPECT_NE(got[1].find("X-RcptTo: tavik@example.org\n"), std::string::npos) << got[1];
}

TEST(MailTest, OneRefusedReceiverStillSendsToTheOtherAndIsLogged)
{
    ScriptedServer server({"receiver@example.org"});
    // Has to exist before the client runs, or the warning would not be captured.
    CaptureSink log;
    std::ostringstream out;
    mailtest_v2(settings_for(server.port), out);
    server.wait();
    EXPECT_EQ(out.str(), "Successfully sent email\n");
    EXPECT_EQ(server.data, crlf_message());
    ASSERT_FALSE(server.commands.empty());
    EXPECT_EQ(server.commands.back(), "QUIT");
    EXPECT_EQ(log.texts(Level::warning),
              std::vector<std::string>{
                  "Receiver refused: receiver@example.org (550 5.1.1 no such user)"});
}

TEST(MailTest, AllReceiversRefusedFailsAndStillEndsWithQuit)
{
    ScriptedServer server({"tavik@example.org", "receiver@example.org"});
    CaptureSink log;
    std::ostringstream out;
    mailtest_v2(settings_for(server.port), out);
    server.wait();
    EXPECT_EQ(out.str(), "Fail to send email\n");
    // With no receiver accepted, the client must not go on to send a body.
    EXPECT_TRUE(server.data.empty());
    ASSERT_FALSE(server.commands.empty());
    EXPECT_EQ(server.commands.back(), "QUIT");
    EXPECT_EQ(log.texts(Level::warning).size(), 2U);
}

TEST(MailTest, NoServerFailsTheSecondTestQuietlyAndTheFirstWithAnError)
{
    // The port is opened and closed again, so its number is valid but nothing listens there.
    int port = 0;
    ::close(listen_loopback(port));
    std::ostringstream out;
    mailtest_v2(settings_for(port), out);
    EXPECT_EQ(out.str(), "Fail to send email\n");
    EXPECT_THROW(mailtest_v1(settings_for(port)), OSError);
}

TEST(MailTest, SettingsComeFromTheEnvironmentAndUnsafeOnesAreRefused)
{
    setenv("TAVIK_MAIL_HOST", "mail.example.org", 1);
    setenv("TAVIK_MAIL_PORT", "2525", 1);
    setenv("TAVIK_MAIL_FROM", "a@example.org", 1);
    setenv("TAVIK_MAIL_TO", "b@example.org", 1);
    const MailSettings s = MailSettings::from_environment();
    EXPECT_EQ(s.host, "mail.example.org");
    EXPECT_EQ(s.port, 2525);
    EXPECT_EQ(s.sender, "a@example.org");
    EXPECT_EQ(s.receiver, "b@example.org");
    // One value below the range 1 to 65535, one above it, and one with a character after the
    // digits.
    for (const char* port : {"0", "65536", "25x"})
    {
        setenv("TAVIK_MAIL_PORT", port, 1);
        EXPECT_THROW(MailSettings::from_environment(), ValueError) << port;
    }
    // The environment belongs to the whole process: the defaults below, and tests that run later,
    // need these names unset.
    for (const char* name :
         {"TAVIK_MAIL_HOST", "TAVIK_MAIL_PORT", "TAVIK_MAIL_FROM", "TAVIK_MAIL_TO"})
    {
        unsetenv(name);
    }
    const MailSettings defaults = MailSettings::from_environment();
    EXPECT_EQ(defaults.host, "localhost");
    EXPECT_EQ(defaults.port, 25);

    MailSettings injected;
    // The line break would turn one address into two SMTP commands. ValueError, rather than the
    // OSError of a failed connection, shows that the settings themselves were refused.
    injected.sender = "a@example.org>\r\nRCPT TO:<victim@example.org";
    EXPECT_THROW(mailtest_v1(injected), ValueError);
    MailSettings bad_host;
    bad_host.host = "evil.example.org/path@x";
    EXPECT_THROW(mailtest_v1(bad_host), ValueError);
}

} // namespace
