// One update ("KU_" element) in preparation: an event whose code is a row
// of the update writer's table, parameter 1 the value of the `name`
// attribute, then one parameter per attribute of the row and the content
// parameters. Write renders it for one receiving connection.
//
// Rules of the row (UTarnTables::Updates): an attribute marked "?" is
// written only when its value is not empty; "(n)" only to receivers whose
// protocol version (major in the upper 16 bits) is at least n, and only
// when not empty; "+" is a template whose ${LOCALHOST} is the address under
// which the receiver reaches this server. Content "*" is the next parameter
// unchanged, "+" a template as above, a list of children one parameter
// each ("?" children left out when empty), nothing an empty element.
//
// Values are written as the producers stored them (producers escape
// markup with RXMLWriter::EncodeStringASCII); attribute values are cut at
// 255 bytes. Every byte above 0x7F still goes out as a character
// reference, so the wire stays ASCII. An update with no parameter or with
// a code of no row writes a debug line and nothing else.
//
// Shared writing: between BeginSharing and EndSharing (a listener's
// broadcast to every connection that has its object open) the update is
// formatted once for each receiver's form, its protocol version and its
// view of this server's address, and every later receiver of that form is
// handed the same bytes. Those two are all that make one receiver's bytes
// differ from another's. The parameters must not change while shared;
// Reset (a new update started in the middle of a broadcast) forgets the
// bytes kept.
#pragma once

#include <string>
#include <vector>

#include "CTarnEvent.h"

class CStream;

class CTarnUpdate : public CTarnEvent {
public:
    void ITarnUpdate(TarnEventCode code, CTarnConnection* cause);

    // `version` is the receiver's protocol version, `localhost` its view of
    // this server's address (dotted text).
    void Write(CStream* stream, UInt32 version, const unsigned char* localhost) const;
    void Write(CStream* stream, CTarnConnection* receiver) const;

    // Nested pairs share until the outermost ends, which forgets the bytes.
    void BeginSharing() { itsSharing++; }
    void EndSharing();
    void Reset() override;

protected:
    ~CTarnUpdate() override = default;

private:
    // One receiver's form of the update and its bytes.
    struct Form {
        UInt32 version;
        std::string localhost;
        std::string bytes;
    };

    void Format(CStream* stream, UInt32 version, const unsigned char* localhost) const;

    SInt32 itsSharing = 0;
    mutable std::vector<Form> itsForms;
};
