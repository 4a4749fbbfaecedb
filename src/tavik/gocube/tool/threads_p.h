// The thread-count row the cube tool forms share: its initial text and its conversion. Header
// only; each tool module compiles it.
#pragma once

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/widgets/formkit.h"

#include <QLineEdit>
#include <QThread>

#include <limits>
#include <string>

namespace tavik::gocube::tool::threads
{

/// The number of logical processors as decimal digits (1 when the system cannot tell).
inline QString processor_count_text()
{
    return QString::number(QThread::idealThreadCount());
}

/// The thread count typed in `edit`: one whole decimal number, sign and blanks allowed; 0 and
/// below convert (the receiver refuses them). Throws ValueError in words about the row for any
/// other text ("'Number of threads' needs a whole number, not 'abc'") and for a number beyond the
/// integer range.
inline int thread_count(const QLineEdit* edit)
{
    const std::int64_t n = widgets::formkit::whole_number(edit->text(), "Number of threads");
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    {
        throw ValueError("'Number of threads' is out of range: " + format_int(n));
    }
    return static_cast<int>(n);
}

} // namespace tavik::gocube::tool::threads
