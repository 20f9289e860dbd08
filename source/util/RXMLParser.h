// A small incremental XML reader for the dialect the system writes itself.
//
// Accepted: elements with attributes in single or double quotes, empty
// elements, end tags, and character data with the five named entities
// (lt gt amp quot apos) and numeric character references. No declaration,
// comment, CDATA, processing instruction or doctype: a '<' must be followed
// by a letter or '/'. Names are ASCII letters, digits and underscores,
// starting with a letter.
//
// Bytes are fed in pieces of any size; all state lives in the object, so a
// piece may end anywhere and the events are the same for every chunking of
// the same input. Text arrives in the system's Mac Roman: input bytes pass
// through unchanged, references are converted from Unicode (0xA5 for a
// character Mac Roman lacks). Text is reported in pieces of at most 256
// bytes, whenever a '<' arrives or the 256-byte area fills; never because
// a piece of input ended.
//
// The input comes from the network, so every work area is bounded and any
// input that would exceed one fails as an ordinary parse error:
// - a tag name longer than 255 characters: kXMLError_IllegalMiddleChar;
// - an attribute name longer than 255: kXMLError_IllegalMiddleCharAttr
//   (kXMLError_IllegalFirstCharAttr when there is no room to start one);
// - an attribute value longer than 255 characters after its references
//   are resolved: kXMLError_IllegalCharInAttrValue;
// - attribute names and values of one tag that together overflow the
//   4096-byte work block: the error of the name or value being read;
// - an entity reference with no ';' within 256 bytes (the '&' counted),
//   or a value that closes while a reference in it is unfinished:
//   kXMLError_IncompleteEntity;
// - start tags nested deeper than the 2048-byte name stack holds:
//   kXMLError_OutOfStackSpace. An end tag always has room, so anything
//   that could be opened can be closed.
//
// After an error the parser reports nothing more. Exceptions thrown by the
// handler pass through Parse; the parser has already moved past the event
// it was reporting, so feeding it further bytes carries on from there.
#pragma once

#include "XTypes.h"

// The error texts handed to ContentHandler::Error; handlers may compare
// the pointers.
extern const char kXMLError_CloseTagMismatch[];
extern const char kXMLError_OutOfStackSpace[];
extern const char kXMLError_IllegalFirstChar[];
extern const char kXMLError_IllegalMiddleChar[];
extern const char kXMLError_IllegalFirstCharAttr[];
extern const char kXMLError_IllegalMiddleCharAttr[];
extern const char kXMLError_ExpectedQuote[];
extern const char kXMLError_IllegalCharInAttrValue[];
extern const char kXMLError_ExpectedGreaterThan[];
extern const char kXMLError_IncompleteEntity[];

enum RXMLParserState : SInt32 {
    kXMLParseDocInit = 0,        // before the document: skip up to the first '<'
    kXMLParseDocStrictInit = 1,  // before the document: the first byte must be '<'
    kXMLParseDocReady = 2,
    kXMLParseTagOpen = 3,
    kXMLParseTagName = 4,
    kXMLParseTagNameDone = 5,
    kXMLParseAttrName = 6,
    kXMLParseAttrNameDone = 7,
    kXMLParseAttrValue1 = 8,
    kXMLParseAttrValue2 = 9,
    kXMLParseAttrValueDone = 10,
    kXMLParseTagOpenSlash = 11,
    kXMLParseTagCloseSlash = 12,
    kXMLParsePCData = 13,
    kXMLParseFailed = 14
};

class RXMLParser;

// The attributes of the tag being reported; valid only during the
// StartElement call that receives it. Names and values are length-prefixed.
class RXMLAttrList {
public:
    enum { kMaxAttrCount = 20 };

    SInt32 GetAttrCount() const { return itsCount; }
    const unsigned char* GetAttrName(SInt32 index) const;   // 1-based
    const unsigned char* GetAttrValue(SInt32 index) const;  // 1-based
    // The first attribute whose name equals `name` ignoring case, or NULL.
    const unsigned char* GetAttrValue(const unsigned char* name) const;

private:
    friend class RXMLBuffer;
    SInt32 itsCount = 0;
    const unsigned char* itsNames[kMaxAttrCount] = {};
    const unsigned char* itsValues[kMaxAttrCount] = {};
};

// The names of the open elements, and the name of the tag being read: one
// block that starts with a zero byte, each name stored as its length, its
// characters and its length again, so the stack can be walked from the top.
class RXMLNameStack {
public:
    enum { kStackSize = 2048, kMaxNameLen = 255, kNameRoom = kMaxNameLen + 2 };

    RXMLNameStack();
    ~RXMLNameStack();
    RXMLNameStack(const RXMLNameStack&) = delete;
    RXMLNameStack& operator=(const RXMLNameStack&) = delete;

    // Starts a name; false when a start tag finds no room for one more.
    Boolean BeginPush(Boolean endTag);
    // False when the name would grow beyond 255 characters.
    Boolean PushChar(unsigned char c);
    void EndPush();
    // Removes the top name; the result stays readable until the next push.
    const unsigned char* Pop();
    SInt32 GetNameCount() const { return itsNameCount; }
    // The name n levels below the top (0 is the top); empty beyond the bottom.
    const unsigned char* GetName(SInt32 n) const;

private:
    unsigned char* itsNameStack;  // kStackSize + kNameRoom bytes, see BeginPush
    SInt32 itsTop = 0;            // index of the last byte of the top name
    SInt32 itsNameCount = 0;
    Boolean itsPushNameFlag = FALSE;
};

// The work block: character data waiting to be reported (in its first
// 256 bytes), or the attribute names and values of the tag being read.
class RXMLBuffer {
public:
    enum { kBufferSize = 4096, kTextSize = 256 };

    explicit RXMLBuffer(RXMLParser* parser);
    ~RXMLBuffer();
    RXMLBuffer(const RXMLBuffer&) = delete;
    RXMLBuffer& operator=(const RXMLBuffer&) = delete;

    // Character data. SaveCharacter reports the area when it is full; it
    // returns an error text, or NULL when the character was taken.
    void BeginText();
    const char* SaveCharacter(unsigned char c);
    // The characters ready to be reported (never part of a reference):
    // copied out, and the area emptied. Returns the count.
    SInt32 TakeText(char* out);
    Boolean EntityPending() const { return itsEntityLen > 0; }

    // The strings of a tag. Each Save returns an error text or NULL.
    void BeginTag();
    const char* BeginAttrName(unsigned char first);
    const char* SaveAttrName(unsigned char c);
    void CloseAttrName();
    const char* BeginAttrValue();
    const char* SaveAttrValue(unsigned char c);
    const char* CloseAttrValue();
    RXMLAttrList* GetAttrList() { return &itsAttrList; }

    // The character a reference stands for, from the bytes between '&'
    // and ';'.
    static unsigned char ResolveEntity(const unsigned char* ref, SInt32 len);

private:
    SInt32 StringLength() const;
    const char* SaveString(unsigned char c, const char* error);

    RXMLParser* itsParser;
    unsigned char* itsBuffer;
    unsigned char* itsBufferPos;
    unsigned char* itsBufferEnd;  // end of the character-data area
    unsigned char* itsString;     // length byte of the tag string being built
    SInt32 itsEntityLen = 0;      // bytes of a pending reference, '&' counted
    RXMLAttrList itsAttrList;
};

class RXMLParser {
public:
    class ContentHandler {
    public:
        virtual ~ContentHandler() = default;
        virtual void StartElement(const unsigned char* name, RXMLAttrList* attrs) = 0;
        virtual void EndElement(const unsigned char* name) = 0;
        virtual void Characters(char* data, SInt32 length) = 0;
        virtual void Error(const char* message);
    };

    RXMLParser(ContentHandler* handler, RXMLParserState initial);
    RXMLParser(const RXMLParser&) = delete;
    RXMLParser& operator=(const RXMLParser&) = delete;

    void Parse(char* data, SInt32 length);

    RXMLParserState GetState() const { return itsState; }
    SInt32 GetElementDepth() const { return itsNames.GetNameCount(); }
    const unsigned char* GetElementAncestor(SInt32 n) const { return itsNames.GetName(n); }

    // `pattern` is an element name, or ".parent.element"; true when the
    // depth is `depth` (for an end tag, the depth before it closed) and the
    // names match exactly.
    Boolean StartTagEquals(const unsigned char* name, const unsigned char* pattern, SInt32 depth) const;
    Boolean EndTagEquals(const unsigned char* name, const unsigned char* pattern, SInt32 depth) const;

private:
    friend class RXMLBuffer;
    const unsigned char* ParseStep(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseDocInit(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseDocStrictInit(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseDocReady(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseTagOpen(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseTagName(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseTagNameDone(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseAttrName(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseAttrNameDone(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseAttrValue1(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseAttrValue2(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseTagOpenSlash(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParseTagCloseSlash(const unsigned char* p, const unsigned char* end);
    const unsigned char* ParsePCData(const unsigned char* p, const unsigned char* end);

    const unsigned char* ParseAttrValue(const unsigned char* p, const unsigned char* end, unsigned char quote);
    void EnterTagOpen();
    Boolean TagEquals(const unsigned char* name, const unsigned char* str, SInt32 parentLevel) const;

    // The parser's calls of its handler.
    void ReportElement();
    void ReportCharacters(char* data, SInt32 length);
    void ReportError(const char* message);

    RXMLParserState itsState;
    RXMLNameStack itsNames;
    RXMLBuffer itsWork;
    ContentHandler* itsHandler;
    Boolean itsEndTagFlag = FALSE;
    Boolean itsEmptyTagFlag = FALSE;
};
