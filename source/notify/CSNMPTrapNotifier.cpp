/*
 * Sends a user message as an SNMP trap, at once when the target's IPv4 address is known and
 * otherwise after a name lookup that does not hold up the caller. Notify gathers four strings,
 * SendTrap chooses the path, and SendTo encodes and sends. While a lookup runs, the notifier is in
 * the shared Looking() list and its traps are in itsWaiting. PollLookups has to be called
 * repeatedly, since it leads to FinishLookup, which sends or drops those traps.
 */
#include "CSNMPTrapNotifier.h"

#include <algorithm>

#include "CInternetDispatcher.h"
#include "CNetworkServices.h"
#include "CStream.h"
#include "CUserMessage.h"
#include "DNRUtil.h"
#include "RXMLParser.h"
#include "UMIB_Topowatcher.h"
#include "USNMPWriter.h"
#include "UString.h"
#include "XGetAddrInfoIP.h"
#include "XSocketInterfaces.h"

namespace {

// The notifiers with a lookup running, polled each turn.
std::vector<CSNMPTrapNotifier*>& Looking() {
    // Allocated on first use and never deleted, so the list is still there for a notifier disposed
    // of late in program exit.
    static auto* list = new std::vector<CSNMPTrapNotifier*>;
    return *list;
}

void ToP(const std::string& text, unsigned char* out) {
    UString::CopyFromVoidPtr(text.data(), SInt32(std::min<size_t>(text.size(), 255)), out);
}

}  // namespace

void CSNMPTrapNotifier::ISNMPTrapNotifier() { SetCommunity("brackenfold"_p); }

void CSNMPTrapNotifier::Dispose() {
    // Also takes this notifier off the Looking() list; PollLookups would otherwise follow a
    // pointer to a disposed object.
    AbandonLookup();
    CUserNotifier::Dispose();
}

SInt16 CSNMPTrapNotifier::Notify(const unsigned char* userName, CUserMessage* message) {
    XAssertText(userName, "userName");
    if (message == nullptr) return SendTrap("<Event>"_p, "<Device Name>"_p, "<Timestamp>"_p, "<Condition>"_p);
    Str255 event, device, timestamp, condition;
    message->GetEventMessage(event);
    message->GetDeviceName(device);
    message->GetTimestamp(timestamp);
    message->GetCondition(condition);
    return SendTrap(event, device, timestamp, condition);
}

SInt16 CSNMPTrapNotifier::SendTrap(const unsigned char* event, const unsigned char* device,
                                   const unsigned char* timestamp, const unsigned char* condition) {
    Trap trap{UString::PToStd(event), UString::PToStd(device), UString::PToStd(timestamp), UString::PToStd(condition)};
    if (itsTarget != 0) return SendTo(itsTarget, trap);
    UInt32 address = 0;
    // In itsTarget 0 means "not resolved", so a literal that parses to 0 is not accepted as a
    // target.
    if (XSocketInterfaces::StringToIPAddress(itsAddress, &address) && address != 0) {
        itsTarget = address;
        return SendTo(itsTarget, trap);
    }
    Str255 name;
    UString::CopyPString(itsAddress, name);
    UString::RemoveWhiteSpace(name);
    if (name[0] == 0) {
        // Nothing can be sent: a failure, not a delivery.
        gDebug->Printf("CSNMPTrapNotifier - invalid trap address.\r");
        return -1;
    }
    // One lookup serves the traps that arrive while it runs, and the notifier enters the list just
    // once for it.
    if (itsLookup == nullptr) {
        itsLookup = new XGetAddrInfoIP(name);
        Looking().push_back(this);
    }
    // With 64 traps waiting, a further one is dropped, and the result is 0 all the same.
    if (itsWaiting.size() < kMaxWaitingTraps) itsWaiting.push_back(std::move(trap));
    return 0;
}

SInt16 CSNMPTrapNotifier::SendTo(UInt32 target, const Trap& trap) {
    Str255 event, device, timestamp, condition;
    ToP(trap.event, event);
    ToP(trap.device, device);
    ToP(trap.timestamp, timestamp);
    ToP(trap.condition, condition);
    unsigned char* buffer = USNMPWriter::GetPacketBuffer();
    // Passed by address to the encoder; the value it holds afterwards is the number of bytes sent.
    SInt32 length = 2500;
    Str255 previous;
    // The community is a setting of USNMPWriter as a whole, so this notifier's own is put in for
    // one packet. The previous one goes back before the error is tested, so a failed encoding
    // restores it too.
    USNMPWriter::GetCommunity(previous);
    USNMPWriter::SetCommunity(itsCommunity);
    SInt32 error = UMIB_Topowatcher::EncodeNotifyTrap(buffer, &length, event, device, timestamp, condition);
    USNMPWriter::SetCommunity(previous);
    if (error != 0) return SInt16(error);
    CNetworkServices::SendIP_UDP(target, buffer, UInt16(length), kTrapPort);
    return 0;
}

void CSNMPTrapNotifier::FinishLookup() {
    // Address and error are read first because AbandonLookup deletes the lookup.
    UInt32 address = itsLookup->GetAddress();
    SInt32 error = itsLookup->GetError();
    AbandonLookup();
    std::vector<Trap> waiting;
    // Empties the queue whether or not the name resolved. The local list then supplies the traps
    // to send or, on failure, the count for the log line.
    waiting.swap(itsWaiting);
    if (address != 0) {
        itsTarget = address;
        for (const Trap& trap : waiting) SendTo(itsTarget, trap);
        return;
    }
    // A lookup may end with neither an address nor an error; 1 is then used so that there is an
    // error to translate.
    SInt32 code = DNRUtilX::TranslateError(error == 0 ? 1 : error);
    gDebug->Printf("Couldn't resolve trap target: %#s\r", itsAddress);
    if (gInternetDispatcher)
        gInternetDispatcher->CustomLogPrintf("ERR!"_p, "SNMP Trap Failure: Couldn't resolve trap target \"%#s\". "
                                             "Error = %d.  %d trap(s) not sent.",
                                             itsAddress, code, SInt32(waiting.size()));
}

void CSNMPTrapNotifier::AbandonLookup() {
    if (itsLookup == nullptr) return;
    delete itsLookup;
    itsLookup = nullptr;
    auto& list = Looking();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void CSNMPTrapNotifier::PollLookups() {
    // A copy: finishing one takes it off the list.
    std::vector<CSNMPTrapNotifier*> list = Looking();
    for (CSNMPTrapNotifier* n : list)
        if (n->itsLookup != nullptr && n->itsLookup->IsDone()) n->FinishLookup();
}

Boolean CSNMPTrapNotifier::HasLookups() { return !Looking().empty(); }

void CSNMPTrapNotifier::GetAddressStr(unsigned char* out) const { UString::CopyPString(itsAddress, out); }

void CSNMPTrapNotifier::SetAddressStr(const unsigned char* address) {
    UString::CopyPString(address, itsAddress, 255);
    // Forces the next trap to resolve the new text instead of going to the old target.
    itsTarget = 0;
    // Traps waiting for the old name go nowhere now.
    AbandonLookup();
    itsWaiting.clear();
}

void CSNMPTrapNotifier::GetCommunity(unsigned char* out) const { UString::CopyPString(itsCommunity, out); }
void CSNMPTrapNotifier::SetCommunity(const unsigned char* community) {
    UString::CopyPString(community, itsCommunity, 255);
}

void CSNMPTrapNotifier::CopyNotifier(const CSNMPTrapNotifier* other) {
    XAssertText(other, "notifier");
    // Going through SetAddressStr also clears this notifier's own target, lookup and waiting
    // traps.
    SetAddressStr(other->itsAddress);
}

Boolean CSNMPTrapNotifier::LoadXML(RXMLAttrList* attrs) {
    // An absent attribute leaves the present value alone, so address and community load
    // independently of each other.
    if (const unsigned char* address = attrs->GetAttrValue("address"_p)) SetAddressStr(address);
    if (const unsigned char* community = attrs->GetAttrValue("community"_p)) SetCommunity(community);
    return TRUE;
}

void CSNMPTrapNotifier::SaveXML(CStream* stream) {
    stream->Printf("<snmptrap address='");
    WriteAttrText(stream, itsAddress);
    stream->Printf("' community='");
    WriteAttrText(stream, itsCommunity);
    stream->Printf("'/>");
}
