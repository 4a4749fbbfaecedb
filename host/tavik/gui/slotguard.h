// The outermost guard of every handler that Qt calls (button clicks, mouse handlers): an
// exception never unwinds through Qt's event loop; it is logged at error level instead and the
// program carries on.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tavik::gui::slotguard
{

/// The text of the exception in flight as the log shows it: "<kind>: <message>" for the system's
/// errors ("OSError: cannot write 'a.png'"), the kind alone when the message is empty
/// ("NotImplementedError"), the message of any other standard exception, or "unknown error".
/// Call it only inside a catch block.
std::string current_error_text();

/// Runs `body`. An exception that leaves it is logged at error level as "<where>: <text>" (text
/// as `current_error_text` gives it) and swallowed. Returns true when `body` returned normally.
bool slot_guard(std::string_view where, const std::function<void()>& body) noexcept;

} // namespace tavik::gui::slotguard
