/*
 * Turns writes to standard output and standard error into a Qt signal and runs ten small jobs on a
 * task pool. A private stream buffer passes each write to its XStream, which emits it; run
 * connects both streams to print1, which points std::cout back at the startup buffer and writes
 * there. The first text sent through the standard output stream therefore ends its redirection,
 * and the jobs write directly. The startup buffer has to be recorded before an XStream is
 * installed.
 */
#include "tavik/test/taskecho.h"

#include <gnu/libc-version.h>
#include <sys/utsname.h>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/version.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <numeric>

namespace tavik::test::taskecho
{

class XStream::Buffer : public std::streambuf
{
public:
    explicit Buffer(XStream& owner)
        : owner_(owner)
    {
    }
    const XStream& owner() const noexcept
    {
        return owner_;
    }

protected:
    // No put area: every write reaches the stream at once, one emission per write.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            const char ch = traits_type::to_char_type(c);
            owner_.write(QString::fromUtf8(&ch, 1));
        }
        // not_eof keeps the result from reading as a failure, even when the call carried eof and
        // emitted nothing.
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        owner_.write(QString::fromUtf8(s, static_cast<int>(n)));
        return n;
    }

private:
    XStream& owner_;
};

namespace
{

std::unique_ptr<XStream>& stdout_slot()
{
    static std::unique_ptr<XStream> stream;
    return stream;
}

std::unique_ptr<XStream>& stderr_slot()
{
    static std::unique_ptr<XStream> stream;
    return stream;
}

std::mutex& job_output()
{
    static std::mutex mutex;
    return mutex;
}

std::string platform_text()
{
    utsname info{};
    if (uname(&info) != 0)
    {
        return "unknown platform";
    }
    return std::string(info.sysname) + "-" + info.release + "-" + info.machine + "-with-glibc" +
           gnu_get_libc_version();
}

} // namespace

XStream::XStream()
    : buffer_(std::make_unique<Buffer>(*this))
{
}

XStream::~XStream()
{
    // Once print1 has moved std::cout elsewhere the buffers differ, and that newer choice is left
    // alone.
    if (installed_in_ != nullptr && installed_in_->rdbuf() == buffer_.get())
    {
        installed_in_->rdbuf(replaced_);
    }
}

void XStream::write(const QString& msg)
{
    if (!signalsBlocked())
    {
        Q_EMIT messageWritten(msg);
    }
}

void XStream::install(std::ostream& stream)
{
    installed_in_ = &stream;
    replaced_ = stream.rdbuf(buffer_.get());
}

XStream& XStream::stdout_()
{
    std::unique_ptr<XStream>& slot = stdout_slot();
    if (slot == nullptr)
    {
        // Must come before install: the first call fixes the startup buffer for good, and a later
        // one would record this stream's own buffer, so that print1 would write into itself.
        startup_stdout();
        slot = std::make_unique<XStream>();
        slot->install(std::cout);
    }
    return *slot;
}

XStream& XStream::stderr_()
{
    std::unique_ptr<XStream>& slot = stderr_slot();
    if (slot == nullptr)
    {
        slot = std::make_unique<XStream>();
        slot->install(std::cerr);
    }
    return *slot;
}

const XStream* XStream::owner_of(const std::streambuf* buffer) noexcept
{
    const auto* own = dynamic_cast<const Buffer*>(buffer);
    return own == nullptr ? nullptr : &own->owner();
}

void XStream::reset()
{
    // References handed out earlier by stdout_ and stderr_ dangle after these two lines.
    stderr_slot().reset();
    stdout_slot().reset();
}

std::streambuf* startup_stdout()
{
    static std::streambuf* const startup = std::cout.rdbuf();
    return startup;
}

void print1(const QString& text)
{
    // Without this step the write below would go back into the XStream, emit again and never end.
    std::cout.rdbuf(startup_stdout());
    std::cout << text.toStdString();
}

void print2(const QString& /*text*/)
{
}

void print_line(std::initializer_list<std::string> items)
{
    // The line goes where standard output pointed when it began, even if that changes meanwhile.
    std::streambuf* out = std::cout.rdbuf();
    // Two items "a" and "b" make four writes: "a", a blank, "b" and the line end. Through an
    // XStream that is four emissions.
    bool first = true;
    for (const std::string& item : items)
    {
        if (!first)
        {
            out->sputn(" ", 1);
        }
        out->sputn(item.data(), static_cast<std::streamsize>(item.size()));
        first = false;
    }
    out->sputn("\n", 1);
}

int stderr_fileno()
{
    const XStream* stream = XStream::owner_of(std::cerr.rdbuf());
    return stream != nullptr ? stream->fileno_() : ::fileno(stderr);
}

void test(int i)
{
    // The jobs share standard output: one line at a time, so that lines never interleave.
    std::lock_guard lock(job_output());
    print_line({"This is thread", std::to_string(i)});
}

std::vector<int> processes()
{
    std::vector<int> items(10);
    std::iota(items.begin(), items.end(), 0);
    return items;
}

void run()
{
    startup_stdout();
    print_line({platform_text()});
    print_line({"C++", __VERSION__});
    print_line({"TBB", TBB_runtime_version()});
    print_line({"Before redirect: sys.stderr.fileno() = ", std::to_string(stderr_fileno())});
    QObject::connect(&XStream::stdout_(), &XStream::messageWritten, &print1);
    // print1 serves this stream too, so text written to std::cerr comes out on the startup
    // standard output.
    QObject::connect(&XStream::stderr_(), &XStream::messageWritten, &print1);
    // The first piece makes print1 restore std::cout; the rest still pass through the XStream,
    // because print_line holds on to its buffer.
    print_line({"After redirect: sys.stderr.fileno() = ", std::to_string(stderr_fileno())});

    const std::vector<int> items = processes();
    // The calling thread takes one of the five places. execute returns after the loop is done, so
    // the jobs can use items by reference.
    tbb::task_arena pool(nthread);
    pool.execute(
        [&items]
        {
            tbb::parallel_for(std::size_t{0}, items.size(),
                              [&items](std::size_t k)
                              {
                                  test(items[k]);
                              });
        });
    std::cout.flush();
}

} // namespace tavik::test::taskecho
