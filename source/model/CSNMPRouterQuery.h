// The custom SNMP query of a custom-snmp probe type: its variables (one
// CSNMPRouterQueryItem a line of snmp-device-variables), its compiled
// thresholds (snmp-device-thresholds), its display template
// (snmp-device-display) and two request properties
// (snmp-device-properties). The probe type owns it; every device of that
// type sends it as its poll script's custom query, one request for all
// variables a poll, and keeps the values on itself (the query holds no
// per-device state).
//
// Requests: a get-next request (sysUpTime, then each variable's object
// just before it), or with "pdutype" "get-request" a get request
// (sysUpTime.0, then the variables); "nomib2" "true" leaves sysUpTime out.
// The reply's sysUpTime is the time base of its counters; without it the
// device's last recorded sysUpTime is. A reply with the wrong number of
// variables, or whose first is not sysUpTime, or a get answered with
// noSuchName, stores nothing (debug lines).
//
// Thresholds: "ALARM: left op right "reason"" and "WARNING: ..." (other
// keywords never decide), tested in file order: the first that holds
// decides, its 1-based number the reason. Operands are ${variable} and
// ${parameter} references and literals; "0x" numbers are hexadecimal,
// anything not starting with a digit reads -1; ordered operators compare
// signed 32-bit numbers, = and <> numbers when both sides start with a
// digit and texts otherwise, =~ and !~ regular expressions (the program's
// own, case-sensitive, linear time). A line without a quoted reason gets
// the expression with its references written as bare names.
//
// Probe files are outside input: a variable line that does not parse, and
// every variable past kMaxItems (a request holds at most 50 bindings with
// sysUpTime) or threshold past kMaxThresholds, is dropped with a "dbug"
// event line naming the file; nothing in a file reaches an assertion.
// Lines are read up to 8192 bytes; longer ones are cut.
//
// The query's number (cID) is 16 bits and wraps after 65535 loads; item
// IDs (number x 1000 + position) key the devices' values.
#pragma once

#include <string>
#include <vector>

#include "CObject.h"

class CRouter;
class CSNMPRouterQueryItem;
class CStream;
class XDateTime;

class CSNMPRouterQuery : public CObject {
public:
    enum : UInt32 { kGetRequest = 1, kNoMIB2 = 4 };
    enum : SInt32 { kMaxItems = 49, kMaxThresholds = 999, kMaxLine = 8192 };

    void ISNMPRouterQuery();
    void Dispose() override;

    // The snmp-device-variables text; the caller keeps it.
    void LoadRouterQuery(Handle dataH);
    // The snmp-device-thresholds property list (keyword, expression
    // pairs), which the query frees.
    void SetRouterQueryThreshold(Handle dataH);
    // Takes the snmp-device-display text (not a copy); a second one is
    // freed and ignored.
    void SetRouterQueryOutput(Handle dataH);
    // "pdutype" "get-request" sets kGetRequest, "nomib2" "true" kNoMIB2
    // (values in any case); the caller keeps the list.
    void SetRouterQueryProperties(Handle dataH);
    // A query without a display template is unusable.
    Boolean CheckInvariant() const { return itsOutput != nullptr; }

    // Whether there is anything to ask: a query without sysUpTime and
    // without variables (none of its lines parsed) has nothing, and the
    // poll script passes it by.
    Boolean HasRequest() const { return !itsItems.empty() || (itsFlags & kNoMIB2) == 0; }
    // The request for every variable into buf (len: its room in, the
    // message's length out); version 0 SNMPv1, 1 SNMPv2c. 0, -1 when
    // there is nothing to ask, or the encoder's code.
    SInt32 BuildRouterRequest(unsigned char* buf, SInt32* len, SInt32 requestID, CRouter* router, SInt32 version);
    // Stores the shared packet's reply on the device; always false (one
    // reply a poll).
    Boolean ParseRouterResponse(CRouter* router);

    // The display template filled for the device.
    void PrintRouterInfo(CRouter* router, CStream* stream);
    void PrintRouterVariable(CRouter* router, const unsigned char* name, CStream* stream);
    void PrintRouterValue(CRouter* router, const unsigned char* name, CStream* stream);
    Boolean HasVariable(const unsigned char* name) const { return FindQueryItem(name) != nullptr; }
    CSNMPRouterQueryItem* FindQueryItem(const unsigned char* name) const;
    CSNMPRouterQueryItem* FindQueryItem(UInt32 id) const;
    SInt32 GetItemCount() const { return SInt32(itsItems.size()); }
    CSNMPRouterQueryItem* GetItem(SInt32 n) const { return itsItems[size_t(n - 1)]; }

    // Chart codes "cNNN": the series of item NNN. The title is
    // "NOT-FOUND" without such an item; the value false.
    void GetRouterDataTitle(OSType code, CRouter* router, unsigned char* out);
    Boolean GetRouterDataValue(OSType code, CRouter* router, SInt32* value, XDateTime* when);

    // The SNMP threshold test's questions: the level the thresholds give
    // the device (2 alarm, 1 warning, 0 none) with the 1-based number of
    // the threshold that decided in *reason, and the text of threshold
    // number reason with its references filled (out unchanged when there
    // is none). Virtual so that tests can stand in.
    virtual SInt32 CheckRouterThresholdLevel(CRouter* router, SInt16* reason);
    virtual void GetRouterThresholdReason(SInt16 reason, CRouter* router, unsigned char* out);
    SInt32 GetThresholdCount() const { return SInt32(itsThresholds.size()); }
    // Threshold n's compiled test (kind, operator code, "left,right") and
    // reason.
    void GetThreshold(SInt32 n, unsigned char* test, unsigned char* reason) const;

    // The value of an operand: ${...} filled with bare values, then a
    // number as described above.
    SInt32 Calculate(CRouter* router, const unsigned char* expr, unsigned char* out);
    Boolean TestOneThreshold(CRouter* router, const unsigned char* test);
    // The text with every ${variable} of the query as its bare name.
    void ReplaceVariableNames(const unsigned char* text, unsigned char* out);
    // The text with every reference filled with bare values.
    void FillInVariables(CRouter* router, const unsigned char* text, unsigned char* out);
    static Boolean IsCommentLine(const unsigned char* line, SInt32 len);

    UInt32 GetFlags() const { return itsFlags; }
    Handle GetOutput() const { return itsOutput; }
    UInt16 GetID() const { return itsID; }

protected:
    ~CSNMPRouterQuery() override = default;

private:
    // One side of a compiled test, read when the query is loaded so that
    // a poll does not fill and parse text it need not: a token without a
    // reference has one value for every device, and a token that is
    // exactly one reference to a variable of the query reads that
    // variable's bare value directly. Any other token is filled on every
    // test.
    struct Operand {
        Str255 token = {0};
        CSNMPRouterQueryItem* item = nullptr;
        Boolean fixed = FALSE;
        Str255 fixedText = {0};
        SInt32 fixedValue = 0;
    };
    struct Threshold {
        Str255 test;
        Str255 reason;
        Operand left, right;
    };
    // Compiles one expression; false when it is dropped.
    Boolean ParseThreshold(unsigned char kind, const unsigned char* expr, Threshold* out);
    void ResolveOperands(Threshold* threshold) const;
    void ResolveOperand(Operand* operand) const;
    SInt32 Evaluate(CRouter* router, const Operand& operand, unsigned char* out);
    Boolean TestThreshold(CRouter* router, const Threshold& threshold);
    static unsigned char LookupOperator(const unsigned char* op);
    void LogFileMessage(const char* format, const unsigned char* text);

    std::vector<CSNMPRouterQueryItem*> itsItems;
    UInt32 itsFlags = 0;
    std::vector<Threshold> itsThresholds;
    Handle itsOutput = nullptr;
    UInt16 itsID = 0;

    static UInt16 cID;
};
