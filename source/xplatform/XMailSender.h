// The SMTP client, as the bug-report facility uses it. The mail service of
// the notifications (CMailServer) implements it and installs itself as
// gMailSender while it exists; until then gMailSender is NULL and no
// report is ever mailed.
#pragma once

#include "XTypes.h"

class XMailSender {
public:
    // An SMTP server address is set.
    virtual Boolean IsMailServerConfigured() = 0;
    // A sender address is set.
    virtual Boolean IsSenderConfigured() = 0;
    // Queues one message of `length` body bytes; -1 (with a debug line) when
    // it cannot.
    virtual SInt32 SendMail(const unsigned char* to, const unsigned char* subject, const char* body,
                            SInt32 length) = 0;
    // One turn of the connections, sending what is queued.
    virtual void Poll() = 0;

    // True while mail code runs: a report made then is not mailed.
    static inline Boolean cInMailServerSubsystem = FALSE;

protected:
    virtual ~XMailSender() = default;
};

inline XMailSender* gMailSender = nullptr;
