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
#pragma once

#include "CTarnEvent.h"

class CStream;

class CTarnUpdate : public CTarnEvent {
public:
    void ITarnUpdate(TarnEventCode code, CTarnConnection* cause);

    // `version` is the receiver's protocol version, `localhost` its view of
    // this server's address (dotted text).
    void Write(CStream* stream, UInt32 version, const unsigned char* localhost) const;
    void Write(CStream* stream, CTarnConnection* receiver) const;

protected:
    ~CTarnUpdate() override = default;
};
