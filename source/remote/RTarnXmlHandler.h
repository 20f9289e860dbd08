// The reader of remote-access messages: one per connection, fed the
// received bytes (Parse) in pieces of any size. It classifies each
// top-level element by name (UTarnTables), fills its one reusable
// CTarnEvent with the element's id, code and parameters, and hands the
// finished event to its target when the element ends. Content that is
// more than text is read by sub-handlers, to which the reader passes the
// parser's events while they are current.
//
// The parser starts strict: the first byte must be "<". Text between
// messages is ignored. A parse error, a nested file element and every
// later byte end the reading: the target's DoTarnError gets the reason
// once and nothing more is reported. Exceptions of the event (an eleventh
// parameter, memory) pass out of Parse to the caller.
//
// Every sub-handler also ends at its message's end tag, so a message that
// lacks the child its kind expects cannot swallow the messages behind it.
//
// Files (KC_importmap, KE_setbackground: a "zip" or "base64" element with
// a legal file name) are decoded into an anonymous file, mode 0600, made in
// the upload folder (SetUploadFolder; no folder, no file), never under the
// peer's name; the event holds its path and deletes it when it is reset
// unless the command took it. A name with "/" or NUL, "." or "..", empty
// or longer than 255 bytes opens nothing and gives an empty parameter. A
// target that takes no file content (TakesFileContent) has such messages
// read as kTarnContentNone, their content skipped.
#pragma once

#include <memory>
#include <string>

#include "RXMLParser.h"
#include "UTarnTables.h"

class CTarnConnection;
class CTarnEvent;

// Who receives what the reader finds.
class RTarnEventTarget {
public:
    virtual ~RTarnEventTarget() = default;
    virtual void DoTarnEvent(CTarnEvent* event) = 0;
    virtual void DoTarnError(const char* text) = 0;
    // False: the content of files and clipboard flavours is skipped unread
    // (nothing is written or kept); the message arrives without it.
    virtual Boolean TakesFileContent() { return TRUE; }
};

class RTarnXmlHandler;

// The base of the sub-handlers: each knows the main handler and the
// handler to return to when its root element ends.
class RTarnSubHandler : public RXMLParser::ContentHandler {
public:
    explicit RTarnSubHandler(RTarnXmlHandler* main) : itsMain(main) {}
    void SetSupervisor(RXMLParser::ContentHandler* supervisor) { itsSupervisor = supervisor; }
    void Error(const char* message) override;

protected:
    // Makes the supervisor current and lets it see the end tag.
    void ReturnToSupervisor(const unsigned char* name);
    // The end of the whole message: the main handler takes over.
    void EndMessage(const unsigned char* name);
    SInt32 Depth() const;
    CTarnEvent* Event() const;

    RTarnXmlHandler* itsMain;
    RXMLParser::ContentHandler* itsSupervisor = nullptr;
};

class RTarnXmlHandler : public RXMLParser::ContentHandler {
public:
    static constexpr SInt32 kMaxElementName = 63;

    RTarnXmlHandler(CTarnConnection* connection, RTarnEventTarget* target);
    ~RTarnXmlHandler() override;
    RTarnXmlHandler(const RTarnXmlHandler&) = delete;
    RTarnXmlHandler& operator=(const RTarnXmlHandler&) = delete;

    void Parse(const void* data, SInt32 length);

    // The main handler's own reading, while it is current (sub-handlers
    // call EndElement when a message ends inside them).
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override;
    void EndElement(const unsigned char* name) override;
    void Characters(char* data, SInt32 length) override;
    void Error(const char* message) override;

    // The given handler becomes current; NULL: the main handler.
    void RestoreHandler(RXMLParser::ContentHandler* handler = nullptr);
    CTarnEvent* GetEvent() const { return itsEvent; }
    RXMLParser* GetParser() { return &itsParser; }
    // Inside a top-level element.
    Boolean InMessage() const { return itsInMessage; }
    TarnContentKind GetContentKind() const { return itsKind; }
    Boolean HasFailed() const { return itsFailed; }

    static void SetUploadFolder(const std::string& folder);
    static const std::string& GetUploadFolder();

private:
    void StartMessage(TarnEventType type, const unsigned char* name, RXMLAttrList* attrs);

    // Forwards the parser's events to the current handler.
    class Router : public RXMLParser::ContentHandler {
    public:
        explicit Router(RTarnXmlHandler* owner) : itsOwner(owner) {}
        void StartElement(const unsigned char* name, RXMLAttrList* attrs) override;
        void EndElement(const unsigned char* name) override;
        void Characters(char* data, SInt32 length) override;
        void Error(const char* message) override;

    private:
        RTarnXmlHandler* itsOwner;
    };

    struct SubHandlers;

    Router itsRouter;
    RXMLParser itsParser;
    CTarnEvent* itsEvent = nullptr;
    RTarnEventTarget* itsTarget;
    std::unique_ptr<SubHandlers> itsSubs;
    RXMLParser::ContentHandler* itsCurrent = nullptr;
    TarnContentKind itsKind = kTarnContentNone;
    Boolean itsInMessage = FALSE;
    Boolean itsFailed = FALSE;
};
