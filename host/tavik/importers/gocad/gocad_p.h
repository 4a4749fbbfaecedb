// Shared pieces of the host's GOCAD reader: the quote-aware word splitter and the line reader
// that passes over comments and brace blocks.
#pragma once

#include "tavik/core/numtext.h"
#include "tavik/core/textfile.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavik::importers::gocad::detail
{

// Words of a header line where a quoted group ("a b") is one word, its blanks stripped:
// property and class names may hold blanks.
inline std::vector<std::string> quoted_words(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == ' ' || line[i] == '\t')
        {
            ++i;
            continue;
        }
        if (line[i] == '"')
        {
            const std::size_t e = line.find('"', i + 1);
            const std::size_t stop = e == std::string_view::npos ? line.size() : e;
            words.emplace_back(strip(line.substr(i + 1, stop - i - 1)));
            i = stop + 1;
            continue;
        }
        std::size_t e = i;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t')
        {
            ++e;
        }
        words.emplace_back(line.substr(i, e - i));
        i = e;
    }
    return words;
}

// The key and value of a HEADER entry ("name: top", "name:top"); none without a colon.
inline std::optional<std::pair<std::string, std::string>> header_entry(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
    {
        return std::nullopt;
    }
    return std::pair{std::string(strip(line.substr(0, colon))),
                     std::string(strip(line.substr(colon + 1)))};
}

// Reads a file's lines, stripped, passing over empty lines, '#' comments and the insides of
// brace blocks (HEADER and PROPERTY_CLASS_HEADER); HEADER entries go to `on_entry` (key, value).
class GocadLines
{
public:
    explicit GocadLines(const std::string& path)
        : lines_(path)
    {
    }

    template <class OnEntry>
    bool next(std::string_view& out, OnEntry&& on_entry)
    {
        while (lines_.next(raw_))
        {
            const std::string_view s = strip(raw_);
            if (s.empty() || s.front() == '#')
            {
                continue;
            }
            if (in_block_)
            {
                const bool closes = s.find('}') != std::string_view::npos;
                const auto entry = header_entry(s.substr(0, s.find('}')));
                if (in_header_ && entry)
                {
                    on_entry(entry->first, entry->second);
                }
                in_block_ = !closes;
                continue;
            }
            const std::size_t open = s.find('{');
            if (open != std::string_view::npos)
            {
                in_header_ = s.substr(0, 6) == "HEADER";
                const std::size_t close = s.find('}', open);
                std::string_view inside =
                    s.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                       : close - open - 1);
                const auto entry = header_entry(inside);
                if (in_header_ && entry)
                {
                    on_entry(entry->first, entry->second);
                }
                in_block_ = close == std::string_view::npos;
                continue;
            }
            out = s;
            return true;
        }
        return false;
    }
    LineContext context() const
    {
        return LineContext{lines_.path(), lines_.number()};
    }

private:
    TextLines lines_;
    std::string raw_;
    bool in_block_ = false;
    bool in_header_ = false;
};

} // namespace tavik::importers::gocad::detail
