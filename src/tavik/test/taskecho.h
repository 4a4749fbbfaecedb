// Developer experiment: the process's standard output and standard error turned into a Qt
// signal, and ten small jobs run on a parallel task pool, five at a time. Loading the module
// runs nothing; its program (`tavik-run tavik.test.taskecho`) runs the experiment once.
#pragma once

#include <QObject>
#include <QString>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace tavik::test::taskecho
{

/// A standard stream that emits every piece written to it as `messageWritten`, on the thread
/// that writes. While installed it stands in for `std::cout` or `std::cerr`; it puts the
/// stream it replaced back before it goes away.
class XStream : public QObject
{
    Q_OBJECT

public:
    /// A stream installed nowhere.
    XStream();
    ~XStream() override;
    XStream(const XStream&) = delete;
    XStream& operator=(const XStream&) = delete;

    /// Does nothing.
    void flush()
    {
    }
    /// The stream has no descriptor: always -1.
    int fileno_() const noexcept
    {
        return -1;
    }
    /// Emits `messageWritten` once with `msg`, unless the object's signals are blocked (then the
    /// text is lost).
    void write(const QString& msg);

    /// The stream standing for standard output: made and installed as `std::cout`'s buffer on
    /// the first call only; later calls return it and install nothing.
    static XStream& stdout_();
    /// The same for standard error (`std::cerr`).
    static XStream& stderr_();
    /// True when `buffer` is the buffer of an XStream.
    static const XStream* owner_of(const std::streambuf* buffer) noexcept;
    /// Drops both standard streams (each restores what it replaced while still installed), so
    /// that the next `stdout_` or `stderr_` makes and installs a new one.
    static void reset();

Q_SIGNALS:
    /// One piece of text written to the stream.
    void messageWritten(const QString& text);

private:
    class Buffer;
    /// Installs the stream as the buffer of `stream`, remembering the one it replaces.
    void install(std::ostream& stream);

    std::unique_ptr<Buffer> buffer_;
    std::ostream* installed_in_ = nullptr;
    std::streambuf* replaced_ = nullptr;
};

/// The standard output buffer the process started with (`std::cout`'s before any XStream).
std::streambuf* startup_stdout();
/// Puts `std::cout` back on the startup standard output and writes `text` there unchanged: no
/// line end, no flush.
void print1(const QString& text);
/// Does nothing.
void print2(const QString& text);
/// Writes `items` to the buffer that is standard output when the call starts, in separate
/// writes: the first item, then a blank and the item for each further one, then the line end.
void print_line(std::initializer_list<std::string> items);
/// The descriptor standard error reports: -1 while an XStream stands in for it, else the C
/// stream's (2).
int stderr_fileno();
/// One job: prints "This is thread" and `i`, the line whole.
void test(int i);

/// The number of jobs run at once, and the items of the jobs.
inline constexpr int nthread = 5;
std::vector<int> processes();

/// The experiment: platform and version lines, the descriptor of standard error before and
/// after both streams are redirected, then the ten jobs on a pool of `nthread`. Standard output
/// is back on the startup stream after the "After redirect" line; standard error stays
/// redirected.
void run();

} // namespace tavik::test::taskecho
