/*
 * Reads the first lines of a file as checked UTF-8 and shows them in an import form.
 * `read_preview` pulls blocks from a `ReadFile` and hands them to a `LineCollector`, which unifies
 * line ends, checks each finished line and tells when enough are complete. `ImportForm` builds the
 * rows and calls `read_preview` from `load_lines`, while `ColumnMapForm` adds a column row and
 * sends the rows' texts by signal. Failures travel as exceptions up to the caller, which for the
 * Load button is a slot guard.
 */
#include "tavik/widgets/importpreview.h"

#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/envars.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace tavik::widgets::importpreview
{

using config::base::_;

namespace
{

std::string quoted(const QString& path)
{
    return "'" + path.toStdString() + "'";
}

[[noreturn]] void throw_os_error(int error, const QString& path)
{
    throw OSError("[Errno " + std::to_string(error) + "] " + std::strerror(error) + ": " +
                  quoted(path));
}

/// A file opened for reading, closed on every way out.
class ReadFile
{
public:
    explicit ReadFile(const QString& path)
        : path_(path)
    {
        const QByteArray name = QFile::encodeName(path);
        // Non-blocking, so that a named pipe cannot hold the window while it waits for a writer.
        fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
        {
            throw_os_error(errno, path);
        }
        struct stat info
        {
        };
        if (::fstat(fd_, &info) != 0)
        {
            // Saved first, because `close` may overwrite `errno`. The destructor does not run for
            // an object whose constructor throws, so each failure after the open closes the
            // descriptor itself.
            const int error = errno;
            ::close(fd_);
            throw_os_error(error, path);
        }
        // Opening a directory read-only succeeds, so it has to be refused here; `EISDIR` gives it
        // the same message form as a failed open.
        if (S_ISDIR(info.st_mode))
        {
            ::close(fd_);
            throw_os_error(EISDIR, path);
        }
        if (!S_ISREG(info.st_mode))
        {
            ::close(fd_);
            throw OSError("not a regular file: " + quoted(path));
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    ~ReadFile()
    {
        ::close(fd_);
    }
    // A copy would share the descriptor, and both destructors would close it.
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    /// Up to `size` bytes into `buffer`; 0 at the end of the file.
    std::size_t read(char* buffer, std::size_t size)
    {
        for (;;)
        {
            const ssize_t n = ::read(fd_, buffer, size);
            if (n >= 0)
            {
                return static_cast<std::size_t>(n);
            }
            // A read interrupted by a signal before any byte arrived is simply tried again; other
            // errors are thrown.
            if (errno != EINTR)
            {
                throw_os_error(errno, path_);
            }
        }
    }

private:
    QString path_;
    int fd_ = -1;
};

/// Length of the longest prefix of `text` made of whole, well-formed UTF-8 characters (no
/// overlong forms, no surrogates, nothing above U+10FFFF). `cut_short` tells whether what follows
/// that prefix is only the start of a character cut short by the end of `text`.
std::size_t utf8_prefix(std::string_view text, bool& cut_short)
{
    cut_short = false;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k)
    {
        return static_cast<unsigned char>(text[k]);
    };
    while (i < text.size())
    {
        const unsigned char b = byte(i);
        std::size_t length = 0;
        // `low` and `high` bound the second byte only; later bytes take the full 0x80 to 0xBF.
        // Some lead bytes narrow them: E0 80 would be overlong, ED A0 a surrogate and F4 90 above
        // U+10FFFF, so all three are refused at the second byte.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF)
        {
            length = 2;
        }
        else if (b >= 0xE0 && b <= 0xEF)
        {
            length = 3;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            length = 4;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        }
        else
        {
            // A stray continuation byte (0x80 to 0xBF), C0 and C1 (which could only begin overlong
            // forms) or F5 and above. More input could not mend these, so `cut_short` stays false.
            return i;
        }
        for (std::size_t k = 1; k < length; ++k)
        {
            // Reached only when the bytes present so far fit the character. E2 82 at the end of
            // `text` is cut short, while E2 41 fails the range check below and counts as
            // malformed.
            if (i + k >= text.size())
            {
                cut_short = true;
                return i;
            }
            const unsigned char c = byte(i + k);
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (c < lo || c > hi)
            {
                return i;
            }
        }
        i += length;
    }
    return i;
}

/// The preview text as it is read: lines with their ends made "\n", each checked as UTF-8 when
/// it is complete.
class LineCollector
{
public:
    LineCollector(const QString& path, std::int64_t count)
        : path_(path)
        , count_(count)
    {
    }

    /// Takes bytes of the file; returns false once `count` lines are complete.
    bool take(std::string_view bytes)
    {
        for (const char c : bytes)
        {
            // The "\r" has already written its "\n", so a "\n" right after it is dropped. The flag
            // is a member so that a "\r\n" split between two blocks still makes one line end.
            if (after_cr_)
            {
                after_cr_ = false;
                if (c == '\n')
                {
                    continue;
                }
            }
            if (c == '\r' || c == '\n')
            {
                after_cr_ = c == '\r';
                text_ += '\n';
                if (!end_line())
                {
                    // The rest of the block is left out, so bytes after the last wanted line are
                    // never checked as UTF-8.
                    return false;
                }
                continue;
            }
            text_ += c;
        }
        return true;
    }

    /// The text read, its last line ended by the end of the file (`cut` false) or by the byte
    /// bound (`cut` true: a character cut short there is left out).
    std::string finish(bool cut)
    {
        bool cut_short = false;
        // What follows the last line end: empty when the collector stopped on its line count,
        // otherwise an unfinished line that `end_line` has not checked.
        const std::string_view line = std::string_view(text_).substr(line_start_);
        const std::size_t valid = utf8_prefix(line, cut_short);
        // With "a" followed by E2 82, `valid` is 1 of 3 bytes. At the byte bound the text keeps
        // "a"; at the end of the file the same bytes throw.
        if (valid < line.size() && !(cut && cut_short))
        {
            fail();
        }
        text_.resize(line_start_ + valid);
        // Moves the text out, so the collector is not to be used after this.
        return std::move(text_);
    }

private:
    bool end_line()
    {
        bool cut_short = false;
        const std::string_view line = std::string_view(text_).substr(line_start_);
        // The line already includes its "\n", so a character left unfinished before it can no
        // longer be completed and counts as an error.
        if (utf8_prefix(line, cut_short) != line.size())
        {
            fail();
        }
        // The next line starts after the "\n" just added, so each line is checked once and not
        // again with later ones.
        line_start_ = text_.size();
        ++lines_;
        return lines_ < count_;
    }

    [[noreturn]] void fail() const
    {
        // `lines_` counts completed lines, so the one at fault is the next, numbered from 1.
        throw ValueError("cannot read " + quoted(path_) + " as text: line " +
                         std::to_string(lines_ + 1) + " is not UTF-8");
    }

    QString path_;
    std::int64_t count_;
    std::int64_t lines_ = 0;
    std::string text_;
    std::size_t line_start_ = 0;
    bool after_cr_ = false;
};

} // namespace

QString read_preview(const QString& path, std::int64_t count, std::int64_t byte_limit)
{
    // Opened before the count is looked at, so a missing file throws even when no lines are asked
    // for.
    ReadFile file(path);
    if (count <= 0)
    {
        return {};
    }
    LineCollector lines(path, count);
    std::array<char, 64 * 1024> block{};
    std::int64_t total = 0;
    while (total < byte_limit)
    {
        // Never asks for more than the bound leaves: with a limit of 100000, a full first read of
        // 65536 bytes leaves at most 34464 for the next.
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(block.size(), byte_limit - total));
        const std::size_t n = file.read(block.data(), want);
        // Only 0 means the end of the file; a read shorter than `want` just goes round again.
        if (n == 0)
        {
            return QString::fromStdString(lines.finish(false));
        }
        total += static_cast<std::int64_t>(n);
        if (!lines.take(std::string_view(block.data(), n)))
        {
            return QString::fromStdString(lines.finish(false));
        }
    }
    return QString::fromStdString(lines.finish(true));
}

ImportForm::ImportForm(QWidget* parent, formkit::FormTexts texts, const ImportRows& rows)
    : HandyDialog(parent, std::move(texts))
{
    std::optional<QString> filters;
    if (rows.file_filter)
    {
        filters = *rows.file_filter + QString::fromStdString(utils::envars::FILTER_ALL_FILES);
    }
    input = create_browsefile(rows.file_label, {}, {}, filters);
    layout()->addWidget(input);
    for (const TextRowSpec& spec : rows.rows)
    {
        // The order of insertion is the index that `text_row` takes.
        text_rows_.push_back(create_lineedit(spec.label, spec.default_));
        text_rows_.back()->edit->setPlaceholderText(spec.placeholder);
        layout()->addWidget(text_rows_.back());
    }
    object_name = create_lineedit(rows.name_label);
    layout()->addWidget(object_name);

    previewLines = create_lineedit(QStringLiteral("Preview lines"), QStringLiteral("50"));
    auto* load = new QPushButton(_("Load"), this);
    connect(load, &QPushButton::clicked, this,
            [this](bool)
            {
                // Built at the click, so it carries the window title of that moment. `load_lines`
                // may throw, and an exception must not escape from a slot into Qt's event loop,
                // hence the guard.
                const std::string where = (windowTitle() + ": Load").toStdString();
                gui::slotguard::slot_guard(where,
                                           [this]
                                           {
                                               load_lines();
                                           });
            });
    auto* hbox = new QHBoxLayout;
    hbox->addWidget(previewLines);
    hbox->addWidget(load);
    layout()->addLayout(hbox);

    textBrowser = new QTextBrowser(this);
    textBrowser->setFontFamily(QStringLiteral("monospace"));
    textBrowser->setOpenLinks(false);
    textBrowser->setOpenExternalLinks(false);
    layout()->addWidget(textBrowser);
    layout()->addWidget(create_action());
}

QString ImportForm::path() const
{
    return input->lineedit->edit->text();
}

void ImportForm::load_lines()
{
    // The count is parsed and the file read into locals before the browser is touched, which is
    // what keeps the old preview when either throws.
    const std::int64_t count = parse_int(previewLines->edit->text().toStdString());
    const QString text = read_preview(path(), count);
    textBrowser->setPlainText(text);
}

// The base constructor has filled the text rows by the time `columns` is initialized, so
// `text_row(0)` exists. A row added ahead of "Columns" would shift that index.
ColumnMapForm::ColumnMapForm(QWidget* parent, const QString& title, const QString& file_label,
                             const QString& file_filter)
    : ImportForm(parent, formkit::form_texts(title),
                 {file_label,
                  file_filter,
                  {{QStringLiteral("Columns"),
                    {},
                    QStringLiteral("column number, name; default 3,X;4,Y;5,Z")}},
                  QStringLiteral("Object name")})
    , columns(text_row(0))
{
}

void ColumnMapForm::apply()
{
    // Reads the rows directly and uses nothing from the preview, so no Load is needed first.
    Q_EMIT sig_start(path(), columns->edit->text(), object_name->edit->text());
}

} // namespace tavik::widgets::importpreview
