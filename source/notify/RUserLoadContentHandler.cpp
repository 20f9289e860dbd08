/*
 * Builds recipients from parser events as the list's XML is read. A stack of open element names
 * gives the depth: 1 is the list, 2 a recipient, 3 its schedule or one method's settings, 4 the
 * texts of a method. Attributes are loaded when an element starts, while texts are gathered piece
 * by piece and handed over when it ends. The recipient under construction belongs to the handler
 * until its own end tag, when it passes to the list.
 */
#include "RUserLoadContentHandler.h"

#include <algorithm>

#include "CAppleEventNotifier.h"
#include "CNotifyUserList.h"
#include "CPagerNotifier.h"
#include "CRadioPagerNotifier.h"
#include "CSMTPMailNotifier.h"
#include "CSNMPTrapNotifier.h"
#include "CSoundNotifier.h"
#include "CUser.h"
#include "CWeeklySchedule.h"
#include "XMemory.h"
#include "XPlatform.h"

RUserLoadContentHandler::RUserLoadContentHandler(CNotifyUserList* list) : itsList(list) {}

// Frees a recipient whose end tag never came, for instance when parsing stopped halfway.
RUserLoadContentHandler::~RUserLoadContentHandler() { DropUser(); }

void RUserLoadContentHandler::DropUser() { CObject::ForgetCObject(&itsUser); }

void RUserLoadContentHandler::StartElement(const unsigned char* name, RXMLAttrList* attrs) {
    std::string n(reinterpret_cast<const char*>(name + 1), name[0]);
    itsOpen.push_back(n);
    const size_t depth = itsOpen.size();
    itsCollecting = FALSE;
    // Only elements inside a list count.
    if (itsOpen[0] != "userlist" && itsOpen[0] != "notificationlist") return;
    if (depth == 2) {
        itsSkipping = FALSE;
        if (n != "user" && n != "notification") return;
        if (itsUser) {
            gDebug->Printf("RUserLoadContentHandler: a recipient inside an unfinished one; dropping the first\r");
            DropUser();
        }
        static const unsigned char kNoName[1] = {0};
        // The recipient must exist before its child elements arrive, because they load straight
        // into its schedule and notifiers. If its own attributes are refused it is dropped, and
        // its children are passed over.
        itsUser = itsList->NewUser(kNoName);
        if (!itsUser->LoadXML(attrs)) {
            DropUser();
            itsSkipping = TRUE;
        }
        return;
    }
    if (!itsUser || itsSkipping) return;
    // The applescript element has no branch here: its settings come only from the script text one
    // level down.
    if (depth == 3) {
        if (n == "weeklyschedule")
            itsUser->GetWeeklySchedule()->LoadXML(attrs);
        else if (n == "smtpmail")
            itsUser->GetEmailInfo()->LoadXML(attrs);
        else if (n == "macpager")
            itsUser->GetMacPagerInfo()->LoadXML(attrs);
        else if (n == "audible")
            itsUser->GetSoundInfo()->LoadXML(attrs);
        else if (n == "snmptrap")
            itsUser->GetTrapInfo()->LoadXML(attrs);
        else if (n == "snpppager")
            itsUser->GetNetworkPagerInfo()->LoadXML(attrs);
        else if (n == "modempager")
            itsUser->GetModemPagerInfo()->LoadXML(attrs);
        else if (n == "winpopup")
            itsUser->GetWinPopupInfo()->LoadXML(attrs);
        return;
    }
    if (depth == 4) {
        const std::string& parent = itsOpen[2];
        if (n == "message" && parent == "smtpmail") {
            // The subject is an attribute, so it is stored now; the body follows at the end tag.
            // Without the attribute no subject is set.
            if (const unsigned char* subject = attrs->GetAttrValue("subject"_p)) {
                Handle h = XNewHandle(subject + 1, subject[0]);
                if (!h) XThrow(-108);
                itsUser->GetEmailInfo()->SetEmailSubject(h);
            }
            itsCollecting = TRUE;
        } else if ((n == "message" && (parent == "macpager" || parent == "snpppager" || parent == "modempager" ||
                                       parent == "winpopup")) ||
                   (n == "script" && parent == "applescript") || (n == "server" && parent == "macpager")) {
            itsCollecting = TRUE;
        }
        itsText.clear();
    }
}

void RUserLoadContentHandler::Characters(char* data, SInt32 length) {
    if (!itsCollecting || !itsUser || length <= 0) return;
    // The parser may deliver one text in several pieces, so they are appended up to kMaxText in
    // total. With 10 bytes of room, a piece of 25 adds its first 10 and later pieces add nothing.
    // The comparison keeps the unsigned subtraction from wrapping.
    size_t room = kMaxText > itsText.size() ? kMaxText - itsText.size() : 0;
    itsText.append(data, std::min(size_t(length), room));
}

void RUserLoadContentHandler::EndElement(const unsigned char*) {
    // The closing element is still on the stack, so this is its own depth.
    const size_t depth = itsOpen.size();
    if (depth == 0) return;
    const std::string n = itsOpen.back();
    const Boolean inList = itsOpen[0] == "userlist" || itsOpen[0] == "notificationlist";
    if (inList && depth == 4 && itsCollecting && itsUser) {
        const std::string parent = itsOpen[2];
        // An element without characters still arrives here and hands over an empty text.
        Handle text = XNewHandle(itsText.data(), SInt32(itsText.size()));
        if (!text) XThrow(-108);
        itsCollecting = FALSE;
        itsText.clear();
        if (parent == "smtpmail")
            itsUser->GetEmailInfo()->SetEmailMessage(text);
        else if (parent == "applescript")
            itsUser->GetAppleEventInfo()->LoadXMLHandle(text);
        else if (parent == "macpager" && n == "server")
            itsUser->GetMacPagerInfo()->LoadXMLHandle(text);
        else if (parent == "macpager")
            itsUser->GetMacPagerInfo()->SetMessage(text);
        else if (parent == "snpppager")
            itsUser->GetNetworkPagerInfo()->SetMessage(text);
        else if (parent == "modempager")
            itsUser->GetModemPagerInfo()->SetMessage(text);
        else if (parent == "winpopup")
            itsUser->GetWinPopupInfo()->SetMessage(text);
        else
            XDisposeHandle(text);
    }
    if (inList && depth == 2 && itsUser) {
        CUser* user = itsUser;
        // The handler lets go before the list takes over, so a throw from the call can't make the
        // destructor dispose a recipient the list may already hold.
        itsUser = nullptr;
        itsList->AddLoadedUser(user);
        ++itsAdded;
    }
    // Popped last, since the tests above need the full path including this element.
    itsOpen.pop_back();
}

void RUserLoadContentHandler::Error(const char* message) { gDebug->Printf("Error: %s\r", message); }
