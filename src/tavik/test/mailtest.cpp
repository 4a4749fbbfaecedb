/*
 * Sends small test messages over SMTP with libcurl and notes which receivers the server turned
 * down. Settings start from defaults that environment variables can override. send_mail checks the
 * host and the addresses before it connects, then libcurl pulls the message through read_data
 * while watch_exchange follows the protocol trace. Both callbacks share one Exchange, made anew
 * for each send, whose refusals become the report.
 */
#include "tavik/test/mailtest.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/utils/logger.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace tavik::test::mailtest
{

using utils::logger::logger;

const std::string k_message_v2 = "\n        Subject: Test1\n        This is a test e-mail message "
                                 "sent to two receivers.\n        ";

namespace
{

// A variable that is set but empty counts as unset, so the fallback applies to both.
std::string setting(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0' ? fallback : std::string(value);
}

/// An address goes into the SMTP commands and the message fields as it is: nothing in it may
/// end a line or close the angle brackets around it.
void check_address(const std::string& address)
{
    if (address.empty() || address.find_first_of("<>\r\n") != std::string::npos)
    {
        throw ValueError("mail address '" + address + "' is empty or holds <, > or a line end");
    }
}

// The host is pasted into the smtp URL, so characters such as a slash, an @ or a space, which
// could change how the URL is split, are refused. Brackets and colons pass because IPv6 literals
// need them.
void check_host(const std::string& host)
{
    const bool bad =
        host.empty() || std::any_of(host.begin(), host.end(),
                                    [](unsigned char c)
                                    {
                                        return !(std::isalnum(c) || c == '.' || c == '-' ||
                                                 c == '[' || c == ']' || c == ':');
                                    });
    if (bad)
    {
        throw ValueError("mail host '" + host + "' is not a host name or address");
    }
}

// Gives each bare line feed the carriage return that SMTP lines need and leaves existing pairs
// alone: "a\nb\r\n" becomes "a\r\nb\r\n".
std::string crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
        {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

/// The message being uploaded and the receivers' answers seen in the exchange.
struct Exchange
{
    std::string data;
    std::size_t sent = 0;
    std::optional<std::string> pending_receiver;
    std::vector<std::string> refused;
};

// Copies as much as fits and moves `sent` on. With 10 bytes and room for 4, successive calls
// return 4, 4, 2 and then 0, which tells libcurl that the message is complete.
std::size_t read_data(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t n = std::min(size * count, exchange.data.size() - exchange.sent);
    std::memcpy(buffer, exchange.data.data() + exchange.sent, n);
    exchange.sent += n;
    return n;
}

// libcurl reports each receiver's answer only in its protocol trace: the answer that follows a
// RCPT command belongs to that receiver.
int watch_exchange(CURL* /*handle*/, curl_infotype type, char* text, std::size_t size, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    const std::string line(text, size);
    if (type == CURLINFO_HEADER_OUT)
    {
        const std::string command = "RCPT TO:<";
        if (line.compare(0, command.size(), command) == 0)
        {
            // For "RCPT TO:<abc>" the command takes 9 characters and `end` is 12, so the 3
            // characters "abc" are kept.
            const std::size_t end = line.find('>', command.size());
            exchange.pending_receiver = line.substr(command.size(), end - command.size());
        }
    }
    else if (type == CURLINFO_HEADER_IN && exchange.pending_receiver)
    {
        // SMTP reply codes that begin with 4 or 5 are temporary and permanent failures.
        if (!line.empty() && (line[0] == '4' || line[0] == '5'))
        {
            const std::string answer = line.substr(0, line.find_first_of("\r\n"));
            logger.warning("Receiver refused: {} ({})", *exchange.pending_receiver, answer);
            exchange.refused.push_back(*exchange.pending_receiver + " (" + answer + ")");
        }
        // Cleared after the first reply line, accepted or not, so that answers to later commands
        // are not charged to this receiver.
        exchange.pending_receiver.reset();
    }
    return 0;
}

struct CurlCleanup
{
    void operator()(CURL* handle) const
    {
        curl_easy_cleanup(handle);
    }
};

struct ListCleanup
{
    void operator()(curl_slist* list) const
    {
        curl_slist_free_all(list);
    }
};

} // namespace

MailSettings MailSettings::from_environment()
{
    MailSettings s;
    s.host = setting("TAVIK_MAIL_HOST", s.host);
    const std::string port = setting("TAVIK_MAIL_PORT", std::to_string(s.port));
    // Parsed as 64 bits and checked before the narrowing to int, so 70000 is refused rather than
    // stored.
    const std::int64_t number = parse_int(port);
    if (number < 1 || number > 65535)
    {
        throw ValueError("mail port must be from 1 to 65535, not " + port);
    }
    s.port = static_cast<int>(number);
    s.sender = setting("TAVIK_MAIL_FROM", s.sender);
    s.receiver = setting("TAVIK_MAIL_TO", s.receiver);
    return s;
}

// The sender is also the receiver. The address is checked here because it goes straight into the
// From and To fields, and the empty line after them separates the header from the body.
std::string message_v1(const MailSettings& settings)
{
    check_address(settings.sender);
    return "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Transfer-Encoding: 7bit\r\n"
           "Subject: The contents of test\r\n"
           "From: " +
           settings.sender + "\r\nTo: " + settings.sender + "\r\n\r\nTesting";
}

// Throws ValueError for a bad host or address and OSError when libcurl fails. A normal return can
// still list refused receivers, so callers that need every delivery must look at the report.
SendReport send_mail(const MailSettings& settings, const std::string& sender,
                     const std::vector<std::string>& receivers, const std::string& data)
{
    check_host(settings.host);
    check_address(sender);
    std::unique_ptr<curl_slist, ListCleanup> receiver_list;
    for (const std::string& receiver : receivers)
    {
        check_address(receiver);
        curl_slist* grown = curl_slist_append(receiver_list.get(), ("<" + receiver + ">").c_str());
        if (grown == nullptr)
        {
            throw OSError("cannot list the mail receivers");
        }
        // Appending to a non-empty list returns the same head, so ownership is released first; a
        // plain reset would free the list it had just been given. When appending fails, the old
        // list is still owned and is freed by the throw.
        receiver_list.release();
        receiver_list.reset(grown);
    }
    const std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (curl == nullptr)
    {
        throw OSError("cannot start the SMTP client");
    }
    Exchange exchange;
    exchange.data = crlf(data);
    const std::string url = "smtp://" + settings.host + ":" + std::to_string(settings.port);
    const std::string from = "<" + sender + ">";
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
    // libcurl keeps this pointer without copying the list, so the list has to live until the
    // transfer is over.
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, receiver_list.get());
    // A refused receiver does not stop the send while another one was accepted.
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &read_data);
    curl_easy_setopt(h, CURLOPT_READDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &watch_exchange);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &exchange);
    // libcurl calls the debug function only in verbose mode; without this no refusal would be
    // recorded.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads. Connecting may take 10 seconds, the whole transfer 60.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 60L);
    const CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK)
    {
        throw OSError("cannot send mail through " + url + ": " + curl_easy_strerror(result));
    }
    return {exchange.refused};
}

// Errors from send_mail pass on to the caller, and the report is dropped.
void mailtest_v1(const MailSettings& settings)
{
    send_mail(settings, settings.sender, {settings.sender}, message_v1(settings));
}

void mailtest_v2(const MailSettings& settings, std::ostream& out)
{
    try
    {
        // One refused receiver does not throw while the other is accepted, so success is printed
        // in that case too.
        send_mail(settings, settings.sender, {settings.sender, settings.receiver}, k_message_v2);
        out << "Successfully sent email\n";
    }
    catch (...)
    {
        // The test reports only whether the mail went out; the reason is not shown.
        out << "Fail to send email\n";
    }
    out.flush();
}

} // namespace tavik::test::mailtest
