// The thread-count row the cube tool forms share: its initial text and its conversion. Header
// only; each tool module compiles it.
#pragma once

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"

#include <QLineEdit>
#include <QThread>

#include <limits>

namespace tavik::gocube::tool::threads
{

/// The number of logical processors as decimal digits (1 when the system cannot tell).
inline QString processor_count_text()
{
    return QString::number(QThread::idealThreadCount());
}

/// The thread count typed in `edit`: one whole decimal number, sign and blanks allowed; 0 and
/// below convert (the receiver refuses them). Throws ValueError for any other text and for a
/// number beyond the integer range.
inline int thread_count(const QLineEdit* edit)
{
    const std::int64_t n = parse_int(edit->text().toStdString());
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    {
        throw ValueError("number of threads out of range: " + format_int(n));
    }
    return static_cast<int>(n);
}

} // namespace tavik::gocube::tool::threads
