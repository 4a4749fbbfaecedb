#include "tavik/gui/slotguard.h"

#include "tavik/core/error.h"
#include "tavik/utils/logger.h"

#include <exception>

namespace tavik::gui::slotguard
{

std::string current_error_text()
{
    try
    {
        throw;
    }
    catch (const Error& e)
    {
        const std::string message = e.what();
        return message.empty() ? std::string(e.kind()) : std::string(e.kind()) + ": " + message;
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "unknown error";
    }
}

bool slot_guard(std::string_view where, const std::function<void()>& body) noexcept
{
    try
    {
        body();
        return true;
    }
    catch (...)
    {
        try
        {
            utils::logger::logger.error("{}: {}", where, current_error_text());
        }
        catch (...)
        {
            // Logging itself failed (out of memory): nothing more can be reported.
        }
        return false;
    }
}

} // namespace tavik::gui::slotguard
