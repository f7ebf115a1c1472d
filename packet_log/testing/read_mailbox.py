#!/usr/bin/env python3
"""Reads mailboxes as mail readers do, for the tests: Python's mailbox.mbox splits each
file into messages, and email with the default policy parses every one of them, noting
each defect it finds in a message or in any of its header fields.

Prints, for each file given and each message in it:
  message FILE N
  from_line TEXT           (the "From " line, after "From ")
  header NAME: VALUE       (each field, decoded)
  address NAME ADDRESS     (each address of From, To, Cc, Reply-To)
  defect WHERE: TEXT       (none for sound mail)
  body LINE                (each line of the decoded text)
then "messages N" with the count of all files."""
import email
import email.policy
import mailbox
import sys

ADDRESS_FIELDS = ("from", "to", "cc", "reply-to")


def main(paths):
    total = 0
    out = sys.stdout
    for path in paths:
        box = mailbox.mbox(path, create=False)
        for n, key in enumerate(box.keys(), 1):
            total += 1
            out.write("message %s %d\n" % (path, n))
            out.write("from_line %s\n" % box[key].get_from())
            msg = email.message_from_bytes(box.get_bytes(key), policy=email.policy.default)
            for defect in msg.defects:
                out.write("defect message: %r\n" % defect)
            for name in msg.keys():
                value = msg[name]
                out.write("header %s: %s\n" % (name, str(value).replace("\n", "\\n")))
                for defect in getattr(value, "defects", ()):
                    out.write("defect %s: %r\n" % (name, defect))
                if name.lower() in ADDRESS_FIELDS:
                    addresses = value.addresses
                    if len(addresses) != 1:
                        out.write("defect %s: %d addresses\n" % (name, len(addresses)))
                    for a in addresses:
                        out.write("address %s %s\n" % (name, a.addr_spec))
            if msg.get_content_type() != "text/plain" or msg.get_content_charset() != "utf-8":
                out.write("defect message: content %s\n" % msg.get_content_type())
            try:
                body = msg.get_content()
            except Exception as e:  # a body that cannot be decoded is a defect too
                out.write("defect body: %r\n" % e)
                body = ""
            for line in body.splitlines():
                out.write("body %s\n" % line)
    out.write("messages %d\n" % total)


if __name__ == "__main__":
    main(sys.argv[1:])
