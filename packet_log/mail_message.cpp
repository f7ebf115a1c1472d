#include "packet_log/mail_message.h"

#include "packet_log/header_field.h"

namespace packet_log {

std::string mail_head(const MailFields& f)
{
    std::string head = "From " + f.from_address + " " + asctime_date(f.date.value_or(MailDate{})) + "\n";
    head += mailbox_field("From", f.from_name, f.from_address);
    head += mailbox_field("To", f.to_name, f.to_address);
    head += unstructured_field("Subject", f.subject);
    if (f.date)
        head += plain_field("Date", rfc5322_date(*f.date));
    else
        head += unstructured_field("X-QWK-Date", f.unreadable_date);
    if (!f.message_id.empty())
        head += plain_field("Message-ID", f.message_id);
    if (!f.in_reply_to.empty())
        head += plain_field("In-Reply-To", f.in_reply_to);
    head += "MIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=UTF-8\n"
            "Content-Transfer-Encoding: 8bit\n";
    std::string conference = std::to_string(f.conference);
    if (!f.conference_name.empty())
        conference += " " + f.conference_name;
    head += unstructured_field("X-QWK-Conference", conference);
    head += unstructured_field("X-QWK-Number", f.number);
    head += "\n";
    return head;
}

} // namespace packet_log
