// Reads recipients from the "notificationlist" XML (also under the older
// names "userlist" and "user") into a recipient list, each through
// CNotifyUserList::AddUser at the end of its element.
//
//   depth 2  notification | user   a fresh recipient, then its id, name
//                                  and method attributes; one without
//                                  all three is dropped with its element
//   depth 3  weeklyschedule and the eight notifiers' elements
//   depth 4  message (mail: its subject attribute), script, server: the
//            collected text goes to the notifier
//
// The text comes from files and remote clients and never reaches an
// assertion: a recipient opened inside an unfinished one drops the
// unfinished one; a stored id that is 0 or already in the list is
// replaced by a fresh one; collected text is cut at 64 KB. A recipient
// still open when the handler goes (a document cut short) is dropped.
#pragma once

#include <string>
#include <vector>

#include "RXMLParser.h"

class CNotifyUserList;
class CUser;

class RUserLoadContentHandler : public RXMLParser::ContentHandler {
public:
    enum : SInt32 { kMaxText = 65536 };

    explicit RUserLoadContentHandler(CNotifyUserList* list);
    ~RUserLoadContentHandler() override;
    RUserLoadContentHandler(const RUserLoadContentHandler&) = delete;
    RUserLoadContentHandler& operator=(const RUserLoadContentHandler&) = delete;

    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override;
    void EndElement(const unsigned char* name) override;
    void Characters(char* data, SInt32 length) override;
    void Error(const char* message) override;

    // How many recipients were added.
    SInt32 GetAddedCount() const { return itsAdded; }

private:
    void DropUser();

    CNotifyUserList* itsList;
    CUser* itsUser = nullptr;
    // The names of the open elements, outermost first.
    std::vector<std::string> itsOpen;
    // Text being collected for a depth-4 element.
    Boolean itsCollecting = FALSE;
    std::string itsText;
    // Set while the elements of a dropped recipient pass.
    Boolean itsSkipping = FALSE;
    SInt32 itsAdded = 0;
};
