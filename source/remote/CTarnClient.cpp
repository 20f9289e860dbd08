/*
 * Ties one outgoing request to the list that supervises it. Subclasses begin a command with
 * StartCommand, which draws a new id from that list, and pass the finished text to Write, which
 * finds the connection through the same list. The id and update name kept here are what the list
 * later matches replies and updates against.
 */
#include "CTarnClient.h"

#include <cstring>

#include "CTarnClientList.h"
#include "CTarnConnection.h"
#include "UString.h"

void CTarnClient::ITarnClient(UInt32 type, Boolean persistent) {
    ICollaborator();
    itsType = type;
    itsPersistent = persistent;
}

void CTarnClient::Dispose() {
    // The list must hear of this while the object is still whole, because it calls StopClient on
    // it, which may send a last command.
    if (itsSupervisor != nullptr) itsSupervisor->HandleTarnClientDispose(this);
    itsSupervisor = nullptr;
    itsPrerequisite = nullptr;
    CCollaborator::Dispose();
}

CTarnClient* CTarnClient::FindPrerequisite(CTarnConnection* connection) {
    if (itsPrerequisite == nullptr || connection == nullptr || connection->GetClientList() == nullptr) return nullptr;
    // Contains compares pointers only, so a prerequisite that has left the list is not
    // dereferenced here.
    return connection->GetClientList()->Contains(itsPrerequisite) ? itsPrerequisite : nullptr;
}

UInt32 CTarnClient::AssignRequestID() {
    XAssertText(itsSupervisor, "itsSupervisor");
    itsRequestID = itsSupervisor->NextRequestID();
    return itsRequestID;
}

Boolean CTarnClient::IsTarnUpdateName(const unsigned char* name) const {
    return itsUpdateName[0] != 0 && UString::EqualsExactMatch(itsUpdateName, name);
}

void CTarnClient::SetUpdateName(const unsigned char* name) { UString::CopyPString(name, itsUpdateName, kMaxUpdateName); }

void CTarnClient::GetUpdateName(unsigned char* name) const { UString::CopyPString(itsUpdateName, name); }

CTarnConnection* CTarnClient::GetConnection() const {
    return itsSupervisor != nullptr ? itsSupervisor->GetConnection() : nullptr;
}

void CTarnClient::Write(const std::string& text) {
    CTarnConnection* connection = GetConnection();
    if (connection != nullptr && connection->IsOutputOpen()) connection->WriteTarn(text.data(), SInt32(text.size()));
}

std::string CTarnClient::StartCommand(const char* name) {
    // The tag is left open for the caller to add attributes and close; with id 7 and "KC_login" it
    // is "<KC_login id='7'".
    return std::string("<") + name + " id='" + std::to_string(AssignRequestID()) + "'";
}
