// Developer experiment: sending mail over plain SMTP (no login, no encryption) through a mail
// server on the local host, with libcurl. The server and the addresses are settings. Loading the
// module runs nothing; its program (`tavik-run tavik.test.mailtest [v1|v2]`) sends one test.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace tavik::test::mailtest
{

/// Where and to whom the tests send. The defaults are the local host's standard SMTP port and
/// addresses of a reserved example domain.
struct MailSettings
{
    std::string host = "localhost";
    int port = 25;
    std::string sender = "tavik@example.org";
    std::string receiver = "receiver@example.org";

    /// The defaults, each replaced by its environment setting when set: TAVIK_MAIL_HOST,
    /// TAVIK_MAIL_PORT, TAVIK_MAIL_FROM, TAVIK_MAIL_TO. Throws ValueError for a port that is
    /// not a whole number from 1 to 65535.
    static MailSettings from_environment();
};

/// The message text of `mailtest_v2`, 93 characters: a line end, then "Subject: Test1" and a
/// sentence, each after eight blanks and before a line end, then eight blanks. It has no header
/// part: the subject line is body text.
extern const std::string k_message_v2;

/// The MIME text message of `mailtest_v1` (text/plain, us-ascii, 7bit, body "Testing", then the
/// fields Subject, From and To), lines ended by CR LF.
std::string message_v1(const MailSettings& settings);

/// What one SMTP transaction did.
struct SendReport
{
    /// The receivers the server refused, each with the server's answer.
    std::vector<std::string> refused;
};

/// Sends `data` (line ends turned into CR LF) from `sender` to `receivers` in one transaction
/// and ends the exchange with QUIT. A send in which at least one receiver was accepted succeeds;
/// each refused receiver is logged at warning level and reported. Throws OSError when no
/// connection can be made or the server refuses the sender, every receiver or the data; throws
/// ValueError for a host or an address that could change the SMTP exchange or the URL.
SendReport send_mail(const MailSettings& settings, const std::string& sender,
                     const std::vector<std::string>& receivers, const std::string& data);

/// Sends the MIME message from the sender to the sender. Catches nothing: a failure leaves as
/// OSError.
void mailtest_v1(const MailSettings& settings = MailSettings::from_environment());
/// Sends `k_message_v2` from the sender to the sender and the receiver and writes
/// "Successfully sent email" to `out`, or "Fail to send email" when the send failed (the error is
/// dropped).
void mailtest_v2(const MailSettings& settings = MailSettings::from_environment(),
                 std::ostream& out = std::cout);

} // namespace tavik::test::mailtest
