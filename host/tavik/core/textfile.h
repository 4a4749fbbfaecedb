// Small text files as the readers of parameter, survey and PLine files see them: lines with any
// of the three line-end conventions, the line number for messages, words split at runs of white
// space, and the stem and extension of a file name.
#pragma once

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik
{

/// The system's text for an operating-system error number ("No such file or directory"); a full
/// disk is "no space left on the device".
inline std::string os_reason(int error_number)
{
    if (error_number == ENOSPC)
    {
        return "no space left on the device";
    }
    return std::generic_category().message(error_number);
}

/// Opens `path` for reading without ever blocking and returns the descriptor (the caller closes
/// it). The file kind is checked before the file is opened and again on the open descriptor: a
/// named pipe, a device or a socket would block a reader, or never end, and is refused. Throws
/// OSError "cannot open '<path>': <reason>" when the file cannot be opened, is a directory
/// ("Is a directory") or is no regular file ("not a regular file").
inline int open_regular_file(const std::string& path)
{
    const auto refuse = [&path](const std::string& reason)
    {
        return OSError("cannot open '" + path + "': " + reason);
    };
    const auto check_kind = [&](const struct stat& st)
    {
        if (S_ISDIR(st.st_mode))
        {
            throw refuse(os_reason(EISDIR));
        }
        if (!S_ISREG(st.st_mode))
        {
            throw refuse("not a regular file");
        }
    };
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
    {
        throw refuse(os_reason(errno));
    }
    check_kind(st);
    // The kind may change between the check and the open: a non-blocking open of a pipe returns
    // at once, and the check on the descriptor refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        throw refuse(os_reason(errno));
    }
    try
    {
        if (::fstat(fd, &st) != 0)
        {
            throw refuse(os_reason(errno));
        }
        check_kind(st);
        // Reads of a regular file never block; the flag goes so that nothing else sees it.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    catch (...)
    {
        ::close(fd);
        throw;
    }
    return fd;
}

/// True when `text` is well-formed UTF-8 without NUL characters: what the text readers accept.
/// Text in UTF-16 (full of NUL bytes) or a binary file fails it.
inline bool is_utf8_text(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0)
        {
            return false;
        }
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t more = 0;
        std::uint32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF)
        {
            more = 1;
            code = c & 0x1F;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            more = 2;
            code = c & 0x0F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            more = 3;
            code = c & 0x07;
        }
        else
        {
            return false;
        }
        if (i + more >= text.size())
        {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k)
        {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
            {
                return false;
            }
            code = (code << 6) | (d & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values beyond U+10FFFF are no UTF-8.
        constexpr std::uint32_t k_least[] = {0, 0x80, 0x800, 0x10000};
        if (code < k_least[more] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        {
            return false;
        }
        i += more + 1;
    }
    return true;
}

/// A text file read line by line. LF, CR LF and CR each end a line; line ends are not part of
/// the lines, and a line end at the very end of the file opens no further (empty) line. Bytes are
/// passed on as they are (keys and numbers are ASCII; other text is kept as UTF-8). A UTF-8
/// byte-order mark at the start of the file is skipped.
class TextLines
{
public:
    /// The longest line read: far beyond any line of the text formats, while a binary file
    /// chosen by mistake (a cube's data can be gigabytes without a line end) fails before it
    /// fills the memory.
    static constexpr std::size_t k_max_line = std::size_t{64} << 20;

    /// Opens `path` (see open_regular_file, whose errors it throws: a named pipe given by
    /// mistake is refused instead of blocking).
    explicit TextLines(std::string path)
        : path_(std::move(path))
        , fd_(open_regular_file(path_))
    {
    }
    ~TextLines()
    {
        ::close(fd_);
    }
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    /// Reads the next line into `line`; false at the end of the file. Throws OSError when
    /// reading fails, ValueError "cannot read '<path>': line <n> is longer than <k_max_line>
    /// bytes" for a longer line and ValueError "cannot read '<path>': line <n>: not UTF-8 text"
    /// for a line that is not (a UTF-16 or binary file).
    bool next(std::string& line)
    {
        const bool more = next_bytes(line);
        if (more && !is_utf8_text(line))
        {
            throw ValueError("cannot read '" + path_ + "': line " + std::to_string(number_) +
                             ": not UTF-8 text");
        }
        return more;
    }

    /// 1-based number of the line that `next` gave last.
    std::int64_t number() const noexcept
    {
        return number_;
    }
    const std::string& path() const noexcept
    {
        return path_;
    }

private:
    bool next_bytes(std::string& line)
    {
        line.clear();
        bool any = false;
        for (;;)
        {
            if (pos_ == end_ && !fill())
            {
                if (any)
                {
                    ++number_;
                }
                return any;
            }
            const char c = buffer_[pos_++];
            if (c == '\n' || c == '\r')
            {
                if (c == '\r' && (pos_ < end_ || fill()) && buffer_[pos_] == '\n')
                {
                    ++pos_;
                }
                ++number_;
                return true;
            }
            if (line.size() == k_max_line)
            {
                throw ValueError("cannot read '" + path_ + "': line " +
                                 std::to_string(number_ + 1) + " is longer than " +
                                 std::to_string(k_max_line) + " bytes");
            }
            line.push_back(c);
            any = true;
        }
    }

    bool fill()
    {
        for (;;)
        {
            const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
            if (n < 0 && errno == EINTR)
            {
                continue;
            }
            if (n < 0)
            {
                throw OSError("cannot read '" + path_ + "': " + os_reason(errno));
            }
            pos_ = 0;
            end_ = static_cast<std::size_t>(n);
            if (first_fill_)
            {
                first_fill_ = false;
                skip_byte_order_mark();
            }
            return end_ > pos_ || (n > 0 && fill());
        }
    }

    // A file of only the mark ends the first fill at once: reading goes on past it.
    void skip_byte_order_mark()
    {
        constexpr char k_mark[] = "\xEF\xBB\xBF";
        if (end_ >= 3 && std::string_view(buffer_, 3) == std::string_view(k_mark, 3))
        {
            pos_ = 3;
        }
    }

    std::string path_;
    int fd_ = -1;
    bool first_fill_ = true;
    char buffer_[65536];
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::int64_t number_ = 0;
};

/// The words of `line`: the pieces between runs of white space (blank, tab, CR, LF, FF, VT),
/// none of them empty. Views into `line`.
inline std::vector<std::string_view> split_words(std::string_view line)
{
    constexpr std::string_view k_blanks = " \t\r\n\f\v";
    std::vector<std::string_view> words;
    std::size_t i = line.find_first_not_of(k_blanks);
    while (i != std::string_view::npos)
    {
        const std::size_t e = line.find_first_of(k_blanks, i);
        words.push_back(line.substr(i, e == std::string_view::npos ? e : e - i));
        i = line.find_first_not_of(k_blanks, e);
    }
    return words;
}

/// Where a reader stands (file and line), for its messages and for reading the words of a line:
/// every error it throws begins "cannot read '<path>': line <n>".
struct LineContext
{
    const std::string& path;
    std::int64_t number;

    std::string where() const
    {
        return "cannot read '" + path + "': line " + std::to_string(number);
    }
    /// `words[index]`, the `index`-th value after `key`; IndexError when the line has too few.
    std::string_view word(const std::vector<std::string_view>& words, std::size_t index,
                          std::string_view key) const
    {
        if (index < words.size())
        {
            return words[index];
        }
        const std::size_t has = words.size() - 1;
        throw IndexError(
            where() + ": " + std::string(key) +
            (has == 0 ? std::string(" has no value")
                      : " needs " + std::to_string(index) + " values, has " + std::to_string(has)));
    }
    /// `text` as a decimal integer; ValueError naming the line otherwise.
    std::int64_t integer(std::string_view text) const
    {
        try
        {
            return parse_int(text);
        }
        catch (const ValueError& e)
        {
            throw ValueError(where() + ": " + e.what());
        }
    }
    /// `text` as a real; ValueError naming the line otherwise.
    double real(std::string_view text) const
    {
        try
        {
            return parse_double(text);
        }
        catch (const ValueError& e)
        {
            throw ValueError(where() + ": " + e.what());
        }
    }
};

/// Reads a file of keyed lines (parameter and survey files): hands the words of each line, the
/// first one its key, to `take(const LineContext&, const std::vector<std::string_view>&)`. A
/// line without words is an IndexError "cannot read '<path>': line <n> is empty"; the file's
/// own errors are those of TextLines.
template <class Take>
void read_keyed_lines(const std::string& path, Take&& take)
{
    TextLines lines(path);
    std::string line;
    while (lines.next(line))
    {
        const std::vector<std::string_view> words = split_words(line);
        const LineContext at{path, lines.number()};
        if (words.empty())
        {
            throw IndexError(at.where() + " is empty");
        }
        take(at, words);
    }
}

/// Position in `path` where the extension of its last component begins (its last dot), or
/// `path.size()` when it has none. Dots at the start of the component begin no extension:
/// "a.b.parm" -> ".parm", ".parm" -> none, "..sgmt" -> none, "north." -> ".".
inline std::size_t extension_pos(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < start)
    {
        return path.size();
    }
    const std::size_t lead = path.find_first_not_of('.', start);
    return lead < dot ? dot : path.size();
}

/// The last component of `path` without its extension: "/data/vel.parm" -> "vel".
inline std::string_view file_stem(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return path.substr(start, extension_pos(path) - start);
}

} // namespace tavik
