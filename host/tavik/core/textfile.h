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

/// The system's text for an operating-system error number ("No such file or directory").
inline std::string os_reason(int error_number)
{
    return std::generic_category().message(error_number);
}

/// A text file read line by line. LF, CR LF and CR each end a line; line ends are not part of
/// the lines, and a line end at the very end of the file opens no further (empty) line. Bytes are
/// passed on as they are (keys and numbers are ASCII; other text is kept as UTF-8).
class TextLines
{
public:
    /// The longest line read: far beyond any line of the text formats, while a binary file
    /// chosen by mistake (a cube's data can be gigabytes without a line end) fails before it
    /// fills the memory.
    static constexpr std::size_t k_max_line = std::size_t{64} << 20;

    /// Opens `path`. Throws OSError "cannot open '<path>': <reason>" when it cannot be opened for
    /// reading or is a directory.
    explicit TextLines(std::string path)
        : path_(std::move(path))
    {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
        {
            throw OSError("cannot open '" + path_ + "': " + os_reason(errno));
        }
        struct stat st
        {
        };
        if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode))
        {
            ::close(fd_);
            throw OSError("cannot open '" + path_ + "': " + os_reason(EISDIR));
        }
    }
    ~TextLines()
    {
        ::close(fd_);
    }
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    /// Reads the next line into `line`; false at the end of the file. Throws OSError when
    /// reading fails and ValueError "cannot read '<path>': line <n> is longer than <k_max_line>
    /// bytes" for a longer line.
    bool next(std::string& line)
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
            return n > 0;
        }
    }

    std::string path_;
    int fd_ = -1;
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
