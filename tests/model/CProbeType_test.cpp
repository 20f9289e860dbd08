// Probe definitions: one table of header, section and property cases, the
// messages of faulty definitions, placeholders for unknown protocols, and
// the probe list element checked by Python's xml.etree.
#include <functional>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CNodeAddr.h"
#include "CSNMPRouterQuery.h"
#include "CTCPScriptHandle.h"
#include "CTCPStringMap.h"
#include "RXMLWriter.h"
#include "XByteOrder.h"
#include "support/ProbeFixture.h"

namespace {

using tqtest::P;

// The length comes from the handle, not from a terminating zero. A null handle gives a marker that
// can't be mistaken for an empty text.
std::string Text(Handle h) { return h ? std::string(*h, size_t(XGetHandleSize(h))) : "(none)"; }

// Lists the packed items in stored order, counting from 1, so that repeated names show up instead
// of being hidden by a lookup.
std::string Params(Handle h) {
    std::string out;
    for (SInt32 n = 1; n <= CTCPStringMap::GetNumItemsInHandle(h); ++n) {
        Str255 name, value;
        CTCPStringMap::FindNthItemInHandle(h, n, name, value);
        out += P(name) + "=" + P(value) + ";";
    }
    return out;
}

// Writes the code high byte first and keeps all four bytes, so zero padding stays visible: the
// class "ab" gives A, B and two zero bytes.
std::string Code(OSType code) {
    unsigned char b[4];
    PutBE32(b, code);
    return std::string(reinterpret_cast<char*>(b), 4);
}

// Wraps the extra lines in a header that already passes, for a probe whose full name is
// com.test.p. The first of two equal keys counts, so the extra lines can't override the three
// given here.
std::string Header(const std::string& lines) {
    return "<header>\npackage = \"com.test\"\nprobe_name=\"p\"\nhuman_name=\"P\"\n" + lines + "</header>\n";
}

std::string SaveXML(CProbeType* type) {
    SKForgetObject<CHandleStream> out(CHandleStream::OpenOutputStream(nullptr, 256));
    type->SaveXML(out.Get());
    return Text(out->GetStreamHandle());
}

class CProbeTypeTest : public tqtest::ProbeFixture {
protected:
    tqtest::TempDir itsTemp;
};

// Each row is read on its own and gives a verdict, a closer look at the probe type where a check
// is set, and the exact messages. Rejected definitions have no check. A definition can pass
// although a message was logged, as with the missing end tag of the parameters.
TEST_F(CProbeTypeTest, DefinitionCases) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        std::function<void(CProbeType*)> check;
        std::vector<std::string> lines;  // the "dbug" messages
    };
    const std::vector<Case> cases = {
        {"probe_name without package", "<header>\nprobe_name=\"solo\"\nhuman_name=\"Solo\"\n</header>", true,
         [](CProbeType* t) {
             // The separating dot stays even without a package. What the header leaves out gets a
             // default: built-in kind, visible, version 0.
             EXPECT_EQ(P(t->GetName()), ".solo");
             EXPECT_EQ(P(t->GetHumanName()), "Solo");
             EXPECT_EQ(t->GetType(), kProbeBuiltIn);
             EXPECT_EQ(Code(t->GetEquivClass()), "BUIL");
             EXPECT_EQ(t->GetFlags(), UInt32(CProbeType::kVisible));
             EXPECT_EQ(t->GetVersion(), 0u);
             EXPECT_EQ(Text(t->GetDescription()), "No description available.");
             EXPECT_EQ(Params(t->GetParameters()), "");
             EXPECT_EQ(t->GetSNMPRouterQuery(), nullptr);
             EXPECT_FALSE(t->HasSettableParameters());
         },
         {}},
        {"an upper-case header key is a property but no header key",
         "<header>\nprobe_name=\"p\"\nHUMAN_NAME=\"Loud\"\n</header>", false, nullptr,
         {"fixture.txt: Invalid Probe Human Name."}},
        {"no canonical name", "<header>\nhuman_name=\"Nameless\"\n</header>", false, nullptr,
         {"fixture.txt: Invalid Probe Name."}},
        {"a repeated key counts first, a repeated section last",
         Header("version=\"1.2\"\nversion=\"3.4\"\n") + "<description>first</description>\n" +
             "<description>  \r\n second</description>",
         true,
         [](CProbeType* t) {
             // The major number sits above the low 16 bits: 1.2 is 1 x 65536 + 2 = 65538. The
             // second version line, 3.4, would have given 196612.
             EXPECT_EQ(t->GetVersion(), 65538u);
             EXPECT_EQ(Text(t->GetDescription()), "second");
         },
         {}},
        {"a version without minor", Header("version=\"1\"\n"), true,
         [](CProbeType* t) { EXPECT_EQ(t->GetVersion(), 0u); }, {}},
        {"equivalence class, first word upper-cased", Header("equiv_class = \" core, x\"\n"), true,
         [](CProbeType* t) { EXPECT_EQ(Code(t->GetEquivClass()), "CORE"); }, {}},
        {"two-letter class padded with zero bytes", Header("equiv_class=\"ab\"\n"), true,
         [](CProbeType* t) {
             // The padding is part of the code but must not reach the XML, where zero bytes are
             // not allowed.
             EXPECT_EQ(Code(t->GetEquivClass()), std::string("AB\0\0", 4));
             EXPECT_NE(SaveXML(t).find(" eqclass='AB'>"), std::string::npos);
         },
         {}},
        {"flags with a blank after the comma", Header("flags=\"DISCOVERY, DEFAULT\"  # comment\n"), true,
         [](CProbeType* t) {
             EXPECT_TRUE(t->IsDiscoveryLegal());
             EXPECT_TRUE(t->IsDefaultProbeType());
             // Naming other flags does not take away the default visibility; the word INVISIBLE
             // does, as the next row shows.
             EXPECT_TRUE(t->IsVisible());
             EXPECT_FALSE(t->IsSnmpV2c());
         },
         {}},
        {"INVISIBLE, SNMPv2c in another case and an unknown word", Header("flags=\"invisible,snmpV2C,shiny\"\n"),
         true,
         [](CProbeType* t) {
             // Equality shows that INVISIBLE cleared the visible flag and that the unknown word
             // set nothing.
             EXPECT_EQ(t->GetFlags(), UInt32(CProbeType::kSnmpV2c));
         },
         {}},
        {"kinds, address types, old codes, port and refer-to",
         Header("type = \"Custom - SNMP\"\naddress_type=\"ip, camp,XX\"\nold_protocol=\"8\"\nold_script=\"8001\"\n"
                "port_number=\"161\"\nreferto=\"com.test.other\"\nmacosx_referto=\"com.test.mac\"\n") +
             "<snmp-device-variables>\nx, 1.3.6.1.2.1.1.3.0, TIMETICKS, \"Up\"\n</snmp-device-variables>"
             "<snmp-device-display>\n  Up ${x}  \n</snmp-device-display>"
             "<snmp-device-properties>pdutype=\"GET-REQUEST\"\n</snmp-device-properties>"
             "<snmp-device-thresholds>\nalarm: ${x} < 100\n</snmp-device-thresholds>",
         true,
         [](CProbeType* t) {
             EXPECT_EQ(t->GetType(), kProbeCustomSNMP);
             EXPECT_EQ(Code(t->GetEquivClass()), "SNMP");
             EXPECT_TRUE(t->IsAddressTypeLegal(kIPTransport));
             EXPECT_TRUE(t->IsAddressTypeLegal(kCampusTransport));
             // AppleTalk was not listed, so it is not legal; the unknown XX is passed over without
             // a message.
             EXPECT_FALSE(t->IsAddressTypeLegal(kAppleTalkTransport));
             EXPECT_EQ(t->GetOldProtocol(), 8);
             EXPECT_EQ(t->GetOldScript(), 8001);
             EXPECT_EQ(t->GetPortNumber(), 161);
             EXPECT_TRUE(t->HasSettableParameters());
             // Both referto and macosx_referto are given; the plain key is the one that counts
             // here.
             Str255 refer;
             t->GetReferTo(refer);
             EXPECT_EQ(P(refer), "com.test.other");
             ASSERT_NE(t->GetSNMPRouterQuery(), nullptr);
             // Blanks around the display text go, and the line is closed with a single CR.
             EXPECT_EQ(Text(t->GetSNMPRouterQuery()->GetOutput()), "Up ${x}\r");
             EXPECT_EQ(t->GetSNMPRouterQuery()->GetFlags(), UInt32(CSNMPRouterQuery::kGetRequest));
         },
         {}},
        // The output's lines end in CRs, however the file ends them.
        {"tcp-script kind with its output", Header("type=\"tcp-script\"\n") +
                                               "<script>\nCONN #80\nDONE OKAY\n</script>"
                                               "<script-output>\n\t<B>${x}</B>\nTwo\r\nThree\rFour\n\n</script-output>",
         true,
         [](CProbeType* t) {
             EXPECT_EQ(Code(t->GetEquivClass()), "TCPP");
             // LF, CR LF and CR each become one CR. The blanks before the first line go, and the
             // empty line at the end adds no second CR.
             EXPECT_EQ(Text(t->GetTCPScriptHandle()->GetScriptOutput()), "<B>${x}</B>\rTwo\rThree\rFour\r");
         },
         {}},
        {"parameters without their end tag",
         Header("") + "<parameters>\n\"Host\" = \"a\"\n<description>d</description>", true,
         [](CProbeType* t) {
             // An unclosed section costs only itself: it stays empty, one message is logged, and
             // the description after it is still read.
             EXPECT_EQ(Params(t->GetParameters()), "");
             EXPECT_EQ(Text(t->GetDescription()), "d");
         },
         {"fixture.txt: Probe definition does not contain a valid end tag for <parameters>."}},
        {"parameter keys keep their choice list; lines that match nothing are reported",
         Header("") +
             "<PARAMETERS>  \"Failure Status[DOWN,ALRM,WARN]\" = \"DOWN\"\n"
             "  # a comment\n -- another\n\n"
             "Timeout=\"10\" trailing \"quote\"\n"
             "what is this\n"
             "\"Failure Status[DOWN,ALRM,WARN]\"=\"WARN\"\n"
             "</Parameters><html>ignored</html>",
         true,
         [](CProbeType* t) {
             // A value runs to the last quote on its line, so Timeout takes in the quotes between.
             // The repeated Failure Status is stored a second time, while a lookup by name finds
             // the first, DOWN.
             EXPECT_EQ(Params(t->GetParameters()), "Failure Status[DOWN,ALRM,WARN]=DOWN;Timeout=10\" trailing \"quote;"
                                                   "Failure Status[DOWN,ALRM,WARN]=WARN;");
             Str255 value;
             EXPECT_TRUE(CTCPStringMap::FindInHandle(t->GetParameters(), "Failure Status[DOWN,ALRM,WARN]"_p, value));
             EXPECT_EQ(P(value), "DOWN");
             EXPECT_TRUE(t->HasSettableParameters());
         },
         {"fixture.txt: Can't match \"what is this\""}},
        {"custom-snmp without variables", Header("type=\"custom-snmp\"\n"), false, nullptr,
         {"fixture.txt: Probe definition does not contain a valid <snmp-device-variables> section."}},
        {"custom-snmp without display", Header("type=\"custom-snmp\"\n") + "<snmp-device-variables>x, 1.3.6.1.2.1.1.5.0, STRING</snmp-device-variables>",
         false, nullptr, {"fixture.txt: Probe definition does not contain a valid <snmp-device-display> section."}},
        {"CR line ends and a tag with text on its own line", "<header>probe_name=\"cr\"\rhuman_name=\"CR\"\r</header>\r",
         true, [](CProbeType* t) { EXPECT_EQ(P(t->GetName()), ".cr"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log lines and the error count outlast a read, the count being shared by the whole
        // class, so both start afresh for each row.
        itsLog->itsLines.clear();
        CProbeType::SetErrorCount(0);
        bool ok = false;
        CProbeType* type = Read(c.text, &ok);
        EXPECT_EQ(ok, c.ok);
        if (c.check) c.check(type);
        EXPECT_EQ(itsLog->itsLines, c.lines);
        // Every message but the unmatched lines counts as an error.
        SInt32 errors = 0;
        for (const std::string& line : c.lines) errors += line.find("Can't match") == std::string::npos;
        EXPECT_EQ(CProbeType::GetErrorCount(), errors);
        EXPECT_EQ(P(CProbeType::GetProbeFileName()), "");
        CObject::ForgetCObject(&type);
    }
}

TEST_F(CProbeTypeTest, InvalidPortsAreReportedAndKept) {
    CProbeType* type = Read(Header("port_number=\"-5\"\n"));
    // The complaint goes to the debug output and the port is stored all the same: -5 in 16
    // unsigned bits is 65531.
    EXPECT_EQ(itsDebug.itsText, "CProbeType - Invalid Port number -5\r");
    EXPECT_EQ(type->GetPortNumber(), UInt16(-5));
    CObject::ForgetCObject(&type);
}

TEST_F(CProbeTypeTest, PlaceholdersForUnknownProtocols) {
    CProbeType* type = New<CProbeType>(&CProbeType::IProbeType, SInt32(-99));
    // The number is padded to four digits in the name but not in the human name. The ID given at
    // creation stays.
    type->LoadAsUnknown(1);
    EXPECT_EQ(P(type->GetName()), "com.quillbay.unknown.probe0001");
    EXPECT_EQ(P(type->GetHumanName()), "Unknown Probe #1");
    EXPECT_TRUE(type->IsAddressTypeLegal(kIPTransport));
    EXPECT_TRUE(type->IsAddressTypeLegal(kAppleTalkTransport));
    EXPECT_FALSE(type->IsAddressTypeLegal(kCampusTransport));
    EXPECT_EQ(Text(type->GetDescription()), "No description available.");
    EXPECT_EQ(type->GetID(), -99);
    CObject::ForgetCObject(&type);
}

// The plain probe pins down the exact text; the odd one is judged by a real XML parser, since the
// same character can be escaped in more than one way. The literals are split after \xB2 because
// the hex digits that follow, as in B5, would be taken into the escape.
TEST_F(CProbeTypeTest, ProbeListElementsParseAsXML) {
    CProbeType* plain = Read(Header(""));
    EXPECT_EQ(SaveXML(plain),
              "<probe id='com.test.p' name='P' port='0' snmp='false' addrtype='' eqclass='BUIL'>"
              "<description>No description available.</description><parameters/></probe>");
    CObject::ForgetCObject(&plain);

    // Apostrophes, markup and Mac Roman bytes in names, values and the
    // description.
    CProbeType* odd = Read(
        "<header>\npackage=\"com.o'brien\"\nprobe_name=\"x<y\"\nhuman_name=\"Key\xA8 & 'Server'\"\n"
        "address_type=\"AT,IP,CAMP\"\nport_number=\"19283\"\n</header>\n"
        "<description>A & B \xB2" "B5\xB3Title\xB2" "0P\xB3\r</description>\n"
        "<parameters>\n\"Who's there\"=\"it's <me>\"\n\"Empty\"=\"\"\n</parameters>\n");
    // A document needs a single root, so the element is wrapped in a probelist, and the script
    // takes its first child.
    std::string xml = std::string(kXMLHeader) + "<probelist>" + SaveXML(odd) + "</probelist>";
    CObject::ForgetCObject(&odd);
    std::string path = itsTemp.File("list.xml");
    tqtest::WriteFileBytes(path, xml);
    // \xA8, Mac Roman for the registered sign, must come back as U+00AE, and the address types
    // come out as IP,AT,CAMP though the header lists AT first. \xB2 and \xB3 both come back as
    // backslashes. The CR arrives as a line feed, to which print adds another. An empty value has
    // no text, hence None.
    EXPECT_EQ(tqtest::RunOracle("python3 -c \"import xml.etree.ElementTree as E\n"
                                "p=E.parse('" + path + "').getroot()[0]\n"
                                "print(p.get('id'), p.get('name'), p.get('port'), p.get('addrtype'), p.get('eqclass'))\n"
                                "print(p.find('description').text)\n"
                                "for q in p.find('parameters'): print(q.get('name'), repr(q.text))\""),
              "com.o'brien.x<y Key\u00ae & 'Server' 19283 IP,AT,CAMP BUIL\n"
              "A & B \\B5\\Title\\0P\\\n\n"
              "Who's there \"it's <me>\"\n"
              "Empty None\n");
}

}  // namespace
