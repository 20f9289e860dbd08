// KC_testnotification: a test message sent through a recipient that an
// administrator's client describes, answered with the result. The
// recipient is made for the command only (UTarnSettingsLists reads it)
// and disposed when the command ends.
//
// By method: mail needs an address, a mail server and a sender (406 with
// the text saying which is missing) and then goes to the mail service;
// sounds play the "down" sound; traps go to the recipient's target; SNPP
// pages need a server in the pager id ("pager@host"), modem pages a
// subscriber whose service can be dialled; Apple-event and outside pager
// recipients send nothing and succeed; pop-ups fail here. A result of 0
// answers 200, anything else 406 "Notification test failed with error
// N. ...".
//
// A name that the test depends on (the mail server, a trap target given
// as a host name) is looked up on a worker first, so a slow name never
// holds up the loop: the caller starts the look-up of LookUpName and
// answers through Answer once it has ended. A mail server whose name does
// not resolve answers 406 with "Topowatcher cannot resolve the address of
// your SMTP server. ..."; a trap target that does not resolve is a failed
// test with error -23045.
//
// Every text from a string list or a notifier is escaped.
#pragma once

#include "XTypes.h"

class CTarnEvent;
class CUser;

class UTarnTestNotification {
public:
    enum : SInt16 { kErrHostNotFound = -23045 };

    // The host name to look up before the test can be sent; empty when
    // none is needed (a literal address, or a test that fails anyway).
    static void LookUpName(const CUser* recipient, unsigned char* host);
    // Sends the test and answers the event once. After a look-up of
    // LookUpName, lookedUp and the address it found (0: none).
    static void Answer(CTarnEvent* event, CUser* recipient, Boolean lookedUp = FALSE, UInt32 address = 0);
};
