/*
 * Cuts an array by rows into consecutive pieces that each fit a byte limit, then checks that no
 * row or byte was lost. An array below the limit comes back whole as the only piece, and nothing
 * is logged for it.
 */
#include "tavik/utils/chunker.h"

#include "tavik/core/checked.h"
#include "tavik/utils/logger.h"

#include <numeric>

namespace tavik::utils::chunker
{

using logger::logger;

std::vector<NdArray> chunker(const NdArray& array, std::int64_t byteLimit)
{
    if (array.ndim() == 0)
    {
        throw ValueError("cannot cut an array without axes");
    }
    if (byteLimit <= 0)
    {
        throw ValueError("chunk limit must be a positive number of bytes, not " +
                         std::to_string(byteLimit));
    }
    const std::int64_t size = array.rows();
    const std::int64_t byte = array.nbytes();
    const bool cut = byte >= byteLimit;

    std::vector<NdArray> pieces;
    if (cut)
    {
        // Without this check a row above the limit gives zero rows per piece.
        if (array.row_bytes() > byteLimit)
        {
            throw ValueError("cannot cut array: one row has " + std::to_string(array.row_bytes()) +
                             " bytes, more than the chunk limit of " + std::to_string(byteLimit) +
                             " bytes");
        }
        // Rounds up: 10 rows of 8 bytes with a limit of 30 give 80 / 30 = 2, remainder 20, so
        // nsplit is 3. nvCellSize is then 10 / 3 = 3, and the pieces have 3, 3, 3 and 1 rows, one
        // piece more than nsplit.
        const std::int64_t nsplit = byte / byteLimit + (byte % byteLimit != 0 ? 1 : 0);
        // Rounding down keeps each piece within the limit. The row check above makes nsplit at
        // most size, so the step is at least 1 and the loop advances.
        const std::int64_t nvCellSize = checked_div(size, nsplit);
        for (std::int64_t begin = 0; begin < size; begin += nvCellSize)
        {
            pieces.push_back(array.slice_rows(begin, std::min(begin + nvCellSize, size)));
        }
        if (pieces.empty())
        {
            pieces.push_back(array);
        }
    }
    else
    {
        pieces.push_back(array);
    }

    std::vector<std::int64_t> cellSize;
    std::vector<std::int64_t> cellByte;
    for (const NdArray& piece : pieces)
    {
        cellSize.push_back(piece.rows());
        cellByte.push_back(piece.nbytes());
    }
    if (std::accumulate(cellSize.begin(), cellSize.end(), std::int64_t{0}) != size)
    {
        throw AssertionError("Lost element in split");
    }
    if (std::accumulate(cellByte.begin(), cellByte.end(), std::int64_t{0}) != byte)
    {
        throw AssertionError("Lost byte in split");
    }
    if (cut)
    {
        logger.info("input array size = {}", size);
        logger.info("input array bytes = {}", byte);
        logger.info("output arrays size = [{}]", fmt::join(cellSize, ", "));
        logger.info("output arrays bytes = [{}]", fmt::join(cellByte, ", "));
    }
    return pieces;
}

} // namespace tavik::utils::chunker
