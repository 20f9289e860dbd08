/*
 * Runs a notification test for one recipient and turns its outcome into a protocol reply.
 * LookUpName comes first and yields a host name to resolve, or an empty string; Answer then takes
 * the look-up's result, checks the settings of the recipient's method, sends the test and replies.
 * Failures that have a text of their own reply and return early. The other results meet at the end
 * of Answer, where 0 becomes the okay reply and a non-zero result the general failure text, so
 * each path replies once.
 */
#include "UTarnTestNotification.h"

#include <string>

#include "CMailServer.h"
#include "CNodeAddr.h"
#include "CPagerNotifier.h"
#include "CSMTPMailNotifier.h"
#include "CSNMPTrapNotifier.h"
#include "CSoundNotifier.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "CTarnListener.h"
#include "CUser.h"
#include "UString.h"
#include "XSocketInterfaces.h"

namespace {

// The first texts of the string lists the test answers with; a quoted
// name's quotes are straight, as in every reply.
const char* MailText(SInt16 list) {
    switch (list) {
        case CSMTPMailNotifier::kMessageNoAddress: return "You need to enter a valid e-mail address. ";
        case CSMTPMailNotifier::kMessageNoServer:
            return "Before you can send e-mail, you need to specify the address of your SMTP server in the "
                   "preferences dialog.";
        case CSMTPMailNotifier::kMessageNoSender:
            return "Before you can send e-mail, you need to specify the &quot;Sender&quot; field in the preferences "
                   "dialog.  This value will be used in the &quot;From:&quot; line of the e-mail header.";
        default:
            return "Topowatcher cannot resolve the address of your SMTP server. Please verify that your SMTP server "
                   "is configured correctly.";
    }
}
// Has no case of its own in MailText, so the default text about an unresolved server answers it.
const SInt16 kMessageNoMailHost = 1013;
const char kNoPageServer[] = "You have not specified the name or address of the SNPP server.";

// Hands the text to the connection unchanged, so it must arrive escaped: the fixed texts hold
// their quotes in escaped form, and names go through EscapedText.
void Reply(CTarnEvent* event, SInt32 code, const std::string& text) {
    CTarnConnection* c = event->GetConnection();
    c->KROpen(event, code);
    c->WriteTarn(text.data(), SInt32(text.size()));
    c->KRClose();
}

// The notifier's answer to a test.
SInt16 Send(CUserNotifier* notifier, const unsigned char* name) { return CUser::Deliver(notifier, name, nullptr); }

// An address of 0 does not count as a literal, because Answer reads 0 as "not found".
Boolean IsLiteral(const unsigned char* host) {
    UInt32 address = 0;
    return XSocketInterfaces::StringToIPAddress(host, &address) && address != 0;
}

}  // namespace

void UTarnTestNotification::LookUpName(const CUser* recipient, unsigned char* host) {
    host[0] = 0;
    if (recipient->GetNotifyMethod() == CUser::kMethodEmail) {
        SInt16 list;
        // The host is still empty here, so there is nothing to look up; Answer repeats this check
        // and reports which setting is missing.
        if (!recipient->GetEmailInfo()->IsConfigured(&list)) return;
        gMailServer->GetMailServerAddr(1, host, TRUE);
    } else if (recipient->GetNotifyMethod() == CUser::kMethodTrap) {
        recipient->GetTrapInfo()->GetAddressStr(host);
    }
    UString::RemoveWhiteSpace(host);
    if (IsLiteral(host)) host[0] = 0;
}

void UTarnTestNotification::Answer(CTarnEvent* event, CUser* recipient, Boolean lookedUp, UInt32 address) {
    const unsigned char* name = recipient->GetNamePtr();
    SInt16 result = 0;
    switch (recipient->GetNotifyMethod()) {
        case CUser::kMethodEmail: {
            SInt16 list;
            if (!recipient->GetEmailInfo()->IsConfigured(&list)) {
                Reply(event, kTarnRespBadParameter, MailText(list));
                return;
            }
            // A look-up that found nothing takes the error without sending. Send may return the
            // same code, and both cases then get the unresolved-server text.
            result = lookedUp && address == 0 ? SInt16(kErrHostNotFound) : Send(recipient->GetEmailInfo(), name);
            if (result == kErrHostNotFound) {
                Reply(event, kTarnRespBadParameter, MailText(kMessageNoMailHost));
                return;
            }
            break;
        }
        case CUser::kMethodSound: result = recipient->GetSoundInfo()->TestSound(1); break;
        case CUser::kMethodTrap:
            // Unlike mail, this goes on to the closing reply: lookedUp with address 0 gives
            // "Notification test failed with error -23045".
            if (lookedUp && address == 0) {
                result = kErrHostNotFound;
                break;
            }
            if (lookedUp) {
                // The target as found: the trap goes out now, not after a
                // look-up of its own that would outlive this recipient.
                Str255 dotted;
                CNodeAddr::IP2String(address, dotted);
                recipient->GetTrapInfo()->SetAddressStr(dotted);
            }
            result = Send(recipient->GetTrapInfo(), name);
            break;
        case CUser::kMethodNetworkPager:
            if (!recipient->GetNetworkPagerInfo()->HasPageServer()) {
                Reply(event, kTarnRespBadParameter, kNoPageServer);
                return;
            }
            result = Send(recipient->GetNetworkPagerInfo(), name);
            break;
        case CUser::kMethodModemPager: {
            Str255 missing;
            if (!recipient->GetModemPagerInfo()->IsConfigured(missing)) {
                Reply(event, kTarnRespBadParameter,
                      "The pager settings for &quot;" + CTarnListener::EscapedText(name) + "&quot; are incomplete.");
                return;
            }
            result = Send(recipient->GetModemPagerInfo(), name);
            break;
        }
        case CUser::kMethodWinPopup: {
            result = Send(recipient->GetWinPopupInfo(), name);
            Str255 text;
            recipient->GetWinPopupInfo()->GetLastErrorMessage(text);
            // The notifier's own message is used only when the send failed and left a text; a
            // failure without one gets the general text with its number.
            if (result != 0 && text[0] > 0) {
                Reply(event, kTarnRespBadParameter, CTarnListener::EscapedText(text));
                return;
            }
            break;
        }
        // The result is still 0 here, so these methods get the okay reply.
        default: break;  // Apple events and outside pagers: nothing to try
    }
    if (result == 0) {
        event->GetConnection()->KROkay(event);
        return;
    }
    Reply(event, kTarnRespBadParameter,
          "Notification test failed with error " + std::to_string(result) +
              ". Please consult event and debug logs for more information.");
}
