// The texts of a link: names of its identifier, type, speed, duplex and
// status, the short and long information texts, the web pop-up and the
// utilization debug line.
#include <algorithm>
#include <cstring>

#include "CInternetDispatcher.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CNEDRouter.h"
#include "CNetworkID.h"
#include "CRouter.h"
#include "CStream.h"
#include "CWebStream.h"
#include "RTimeTicks.h"
#include "UResource.h"
#include "UString.h"

// A styled-text code: 0xB2, the code, 0xB3.
#define M(code) "\xB2" code "\xB3"
// The same as a length-prefixed string (a rate's chart anchor).
#define MP(code) "\xB2" code "\xB3"_p

namespace {

// Addresses past this number are counted in a closing line but not listed.
constexpr SInt32 kAddressesShown = 10;
constexpr UInt32 kAllOnes = 0xFFFFFFFF;
// Sixteen blanks line further addresses up under the first.
constexpr char kAddressIndent[] = "                ";

}  // namespace

void CLink::GetIDString(unsigned char* text) {
    // Zero and negative IDs are dealt with first, so the last branch sees positive values and its
    // cast to unsigned changes nothing.
    if (IsFakeLink())
        UString::Printf(text, "NA");
    else if (itsID < 0)
        CNEDRouter::LinkIDToString(itsID, text);
    else
        UString::Printf(text, "%lu", UInt32(itsID));
}

// Joins the two names with a colon: device "core" with interface 3 reads "core:3", and its
// placeholder link "core:NA".
void CLink::GetNickName(unsigned char* text) {
    XAssertText(text, "s");
    XAssertText(itsRouter, "rtr");
    Str255 device, id;
    itsRouter->GetNickName(device);
    GetIDString(id);
    UString::Printf(text, "%#s:%#s", device, id);
}

// For the information texts and the debug line, which must also work on a link without a device,
// where GetNickName would fail its assertion.
void CLink::GetDeviceNickName(unsigned char* text) const {
    text[0] = 0;
    if (itsRouter) itsRouter->GetNickName(text);
}

void CLink::LinkTypeToString(SInt16 type, unsigned char* text) {
    text[0] = 0;
    if (type < 0) {
        // Type -3 reads entry 3 of the list. The text was emptied above, so it stays empty if the
        // list supplies nothing.
        UResource::GetIndString(text, kCamarTypeStrings, SInt16(-SInt32(type)));
    } else if (type == 0) {
        UString::Printf(text, "Unknown (0)");
    } else {
        UResource::GetIndString(text, kIfTypeStrings, type);
        // Emptiness is tested first: with length 0, text[text[0]] would look at the length byte
        // itself. The mark is cut by shortening the length, so an entry of 5 characters ending in
        // "#" shows its first 4.
        if (text[0] == 0)
            UString::Printf(text, "ifType = %lu", UInt32(type));
        else if (text[text[0]] == '#')
            text[0] -= 1;
    }
}

// The limits are the same for both units; highSpeed only moves the unit names up by a factor of a
// million, so 10000 reads "10 KBit" without it and "10 GBit" with it. %g keeps six significant
// digits: 4294967295 reads "4.29497 GBit".
void CLink::LinkSpeedToString(UInt32 speed, Boolean highSpeed, unsigned char* text) {
    if (speed == 0)
        UString::Printf(text, "Unknown speed");
    else if (speed < 1000)
        UString::Printf(text, highSpeed ? "%lu MBit" : "%lu Bps", speed);
    else if (speed < 1000000)
        UString::Printf(text, "%g %s", speed / 1e3, highSpeed ? "GBit" : "KBit");
    else if (speed < 1000000000)
        UString::Printf(text, "%g %s", speed / 1e6, highSpeed ? "TBit" : "MBit");
    else
        UString::Printf(text, "%g %s", speed / 1e9, highSpeed ? "PBit" : "GBit");
}

void CLink::LinkDuplexToString(Boolean fullDuplex, unsigned char* text) {
    UString::Printf(text, fullDuplex ? "FD" : "");
}

void CLink::GetStatusName(LinkStatus status, unsigned char* text) {
    // ACK is what remains after the two tests, so a raw 3 would read ACK as well, in line with
    // GetStatus.
    UString::Printf(text, status == kLinkUp ? "UP" : status == kLinkDown ? "DOWN" : "ACK");
}

// --- Information texts

void CLink::PrintShortInfo(CStream* stream) {
    Str255 percent;
    // No status is asked for, so a wrapped counter or a missing sample is not marked here as it is
    // in the long text.
    GetUtilization().ToString(percent);
    stream->Printf(M("4") "Utilization:" M("0P") "  " M("U2#Util") "%#s" M("0P") " %%\r", percent);
    GetErrorPercent().ToString(percent);
    stream->Printf(M("4") "Percent Err:" M("0P") "  " M("U2#EPct") "%#s" M("0P") " %%\r", percent);
}

void CLink::PrintLongInfo(CStream* stream) {
    // A placeholder link gets no statistics section at all.
    if (IsFakeLink()) {
        PrintFakeInterfaceInfo(stream);
    } else {
        PrintInterfaceInfo(stream);
        PrintInterfaceStats(stream);
    }
}

// Prints one row per fact and leaves out the name, alias, address, MAC and other-info rows when
// there is nothing to show. text is reused from row to row, so each value has to be printed before
// the next one is fetched.
void CLink::PrintInterfaceInfo(CStream* stream) {
    Str255 text, other;
    GetIDString(text);
    stream->Printf(M("B5") "Interface Information" M("0P") "  " M("I3G") "(ifIndex = %#s)" M("0PM") "\r", text);
    GetDeviceNickName(text);
    stream->Printf("  " M("4") "Device Name:" M("0") "  %#s\r", text);

    // descr keeps the description's bytes as stored for the comparison with the name below; only
    // the copy in text loses its control characters.
    Str255 descr;
    GetIfDescr(descr);
    UString::CopyPString(descr, text);
    UString::RemoveControlCharacters(text);
    stream->Printf("  " M("4") "Description:" M("0") "  %#s\r", text);
    GetIfName(text);
    // A name equal to the description byte for byte is not repeated. Lengths are compared first,
    // so memcmp runs only over texts of equal length; a difference in case alone still prints the
    // row.
    if (text[0] > 0 && !(text[0] == descr[0] && memcmp(text + 1, descr + 1, text[0]) == 0))
        stream->Printf("  " M("4") "  Name:" M("0") "       %#s\r", text);
    GetIfAlias(text);
    if (text[0] > 0) stream->Printf("  " M("4") "  Alias:" M("0") "      %#s\r", text);

    LinkSpeedToString(GetSpeed(), HasHighSpeedLink(), text);
    LinkTypeToString(itsType, other);
    stream->Printf("  " M("4") "Type:" M("0") "         %#s %#s " M("I3G") "(MTU=%lu)" M("0PM") "\r", text, other,
                   itsMTU);
    // 4294967295 is as far as a 32-bit speed in bits per second goes, so a faster interface may be
    // stuck at it. In megabits the same number is no such limit, hence the second test.
    if (GetSpeed() == kAllOnes && !HasHighSpeedLink())
        stream->Printf("  " M("1") "The actual interface speed may be greater than 4.29497 GBit. You should use "
                       "SNMPv2 to get the actual speed." M("0") "\r");

    GetStatusName(GetStatus(), text);
    stream->Printf("  " M("4") "Status:" M("0") "       %#s", text);
    // Zero means there is no duration to show, and the row then ends after the status. With
    // samples at hand the note below says why; without them nothing more is printed.
    if (UInt32 since = GetTimeSinceLastChange()) {
        // At most two units, to keep the row short; the spreadsheet tables allow ten.
        RTimeTicks(since).GetElapsedTimeString(text, 2);
        stream->Printf(" for %#s\r", text);
    } else {
        stream->Printf("\r");
        // The device reports a status change after its own sample time.
        if (StatsAvailable())
            stream->Printf("  " M("1G") "SNMP Note: ifLastChange.%lu >= sysUpTime.0" M("0M") "\r", UInt32(itsID));
    }

    PrintAddressInfo(stream);
    if (HasPhysAddress()) {
        GetPhysAddressString(text);
        stream->Printf("  " M("4") "MAC Address:" M("0") "  %#s\r", text);
    }
    // The two remarks share one row, so the case where both hold is tested first. A link with a
    // connector and no promiscuous mode prints no row.
    if (!HasConnector() && HasPromiscuousMode())
        stream->Printf("  " M("4") "Other Info:" M("0") "   " M("1") "No Connector, Promiscuous Mode" M("0") "\r");
    else if (!HasConnector())
        stream->Printf("  " M("4") "Other Info:" M("0") "   " M("1") "No Connector" M("0") "\r");
    else if (HasPromiscuousMode())
        stream->Printf("  " M("4") "Other Info:" M("0") "   " M("1") "Promiscuous Mode Enabled" M("0") "\r");
}

// A shorter form of PrintInterfaceInfo, without ID, description, status or MTU. The speed buffer
// also carries the device name and the MAC address, so the order of fetching and printing matters
// here too.
void CLink::PrintFakeInterfaceInfo(CStream* stream) {
    Str255 speed, type;
    stream->Printf(M("B5") "Interface Information" M("0P") "\r");
    GetDeviceNickName(speed);
    stream->Printf("  " M("4") "Device Name:" M("0") "  %#s\r", speed);
    LinkSpeedToString(GetSpeed(), HasHighSpeedLink(), speed);
    LinkTypeToString(itsType, type);
    stream->Printf("  " M("4") "Type:" M("0") "         %#s %#s\r", speed, type);
    PrintAddressInfo(stream);
    if (HasPhysAddress()) {
        GetPhysAddressString(speed);
        stream->Printf("  " M("4") "MAC Address:" M("0") "  %#s\r", speed);
    }
}

void CLink::PrintAddressInfo(CStream* stream) {
    SInt32 count = GetLinkAddressCount();
    // Without addresses the whole row is dropped, label included.
    if (count == 0) return;
    // Both labels are padded to the same 16 visible columns: 2 + 8 + 6 for "Address:" and 2 + 10 +
    // 4 for "Addresses:". The style codes between take no room. A changed label needs
    // kAddressIndent changed with it.
    stream->Printf(count == 1 ? "  " M("4") "Address:" M("0") "      " : "  " M("4") "Addresses:" M("0") "    ");
    Boolean discontiguous = FALSE;
    for (SInt32 n = 1; n <= std::min(count, kAddressesShown); ++n) {
        if (n > 1) stream->Printf("%s", kAddressIndent);
        CLinkAddr* addr = GetNthLinkAddress(n);
        Str255 text;
        addr->GetString(text);
        if (addr->IsIP()) {
            UInt32 ip = addr->GetAddress();
            UInt32 mask = addr->GetIPMask();
            Str255 maskText;
            CNodeAddr::IP2String(mask, maskText);
            // Mask 0 is taken as no mask known, as UpdateFakeLink stores it, and the address
            // stands alone.
            if (mask == 0) {
                stream->Printf("%#s\r", text);
            } else if (CNetworkID::IsMaskContiguous(mask)) {
                stream->Printf("%#s  " M("G") "(%#s)" M("M") "\r", text, maskText);
            } else {
                stream->Printf("%#s  " M("1G") "(%#s)" M("M0") "\r", text, maskText);
                // A mask equal to the address gets a remark of its own below, so it does not also
                // raise the general warning after the list.
                if (mask != ip) discontiguous = TRUE;
            }
            // With an all-ones mask both host and ~mask are 0, and each such address would be
            // called a broadcast address.
            if (mask != kAllOnes) {
                UInt32 host = ip & ~mask;
                // Tested before the others because ip & ~ip is 0: a mask copied from the address
                // would otherwise be reported as zero host bits.
                if (mask == ip)
                    stream->Printf(M("1G") "%s(Device reports subnet mask equal to IP address: %#s)" M("M0") "\r",
                                   kAddressIndent, text);
                else if (host == ~mask)
                    stream->Printf(M("1G") "%s(%#s is the broadcast address for this subnet!)" M("M0") "\r",
                                   kAddressIndent, text);
                else if (host == 0)
                    stream->Printf(M("1G") "%s(%#s is an invalid address; host bits are zero.)" M("M0") "\r",
                                   kAddressIndent, text);
            }
        } else if (addr->IsAppleTalk() && (addr->GetATNetStart() != 0 || addr->GetATNetEnd() != 0)) {
            // A range of 0-0 counts as not known, and the address is then printed alone by the
            // branch below.
            stream->Printf("%#s (%u-%u)\r", text, addr->GetATNetStart(), addr->GetATNetEnd());
        } else {
            stream->Printf("%#s\r", text);
        }
    }
    if (count > kAddressesShown)
        stream->Printf("  " M("1G") "(%ld addresses total; only %ld displayed)" M("M0") "\r", count, kAddressesShown);
    // One warning for the whole list, however many masks caused it; addresses beyond the display
    // limit are not examined.
    if (discontiguous) stream->Printf("  " M("1G") "(Warning: Discontiguous subnet mask!)" M("M0") "\r");
}

namespace {

// One direction's rows of the statistics, with that direction's chart
// anchors and texts.
struct DirectionTexts {
    // The labels are length-prefixed because they go to ToString, which works them into the rate
    // text; the plain char pointers are Printf formats.
    const unsigned char* pktLabel;
    // Takes three length-prefixed strings: rate, multicast percentage, broadcast percentage. The
    // formats reach Printf through these pointers, so a change here must be matched by hand at the
    // call.
    const char* pktWithGroup;
    // Takes the rate and the multicast percentage only.
    const char* pktWithoutGroup;
    const unsigned char* byteLabel;
    const unsigned char* bitLabel;
    // Names the same statistic as errLabel and differs only in its leading style digit, 3 against
    // 2.
    const unsigned char* errIgnoredLabel;
    const unsigned char* errLabel;
    // This and the next take the rate as a string, then the total as an unsigned long.
    const char* errIgnored;
    const char* err;
    const unsigned char* discIgnoredLabel;
    const unsigned char* discLabel;
    // Same arguments as the error formats: rate string, then total.
    const char* discIgnored;
    const char* disc;
    // Carries its chart anchor in the format itself, since the percentage is turned into text
    // without a label.
    const char* percentErr;
};

// Filled by position: the entries have to follow the struct's field order here and in kReceive.
// Two swapped neighbours of the same type would compile and show up only as wrong rows.
const DirectionTexts kTransmit = {
    MP("2U#PktT"),
    "    " M("4") "Pkt/Second:" M("0") "  %#s" M("P0") "  " M("I3G") "(" M("U#MPTr") "%#s" M("PI") " %% mcast,"
    " " M("U#BPTr") "%#s" M("PI") " %% bcast)" M("P0M") "\r",
    "    " M("4") "Pkt/Second:" M("0") "  %#s" M("P0") "  " M("I3G") "(" M("U#MPTr") "%#s" M("PI") " %% multicast)" M(
        "P0M") "\r",
    MP("2U#BytT"),
    MP("U#BitT"),
    MP("3U#EMTr"),
    MP("2U#EMTr"),
    "    " M("4") "Err/Minute:" M("0") "  %#s" M("P0") "  " M("I3G") "(" M("U#CErT") "%lu" M("PI") "  errors ignored)" M(
        "P0M") "\r",
    "    " M("4") "Err/Minute:" M("0") "  %#s" M("P0") "  " M("I3G") "(" M("U#CErT") "%lu" M("PI") "  errors)" M(
        "P0M") "\r",
    MP("3U#DMTr"),
    MP("2U#DMTr"),
    "    " M("4") "Disc/Minute:" M("0") " %#s" M("P0") "  " M("I3G") "(" M("U#CDsT") "%lu" M("PI") "  discards ignored)" M(
        "P0M") "\r",
    "    " M("4") "Disc/Minute:" M("0") " %#s" M("P0") "  " M("I3G") "(" M("U#CDsT") "%lu" M("PI") "  discards)" M(
        "P0M") "\r",
    "    " M("4") "Percent Err:" M("0") " " M("2U#EPTr") "%#s" M("P0") " %%  " M("I3G") "(" M("U#CPkT") "%lu" M(
        "PI") "  pkts w/o error)" M("P0M") "\r",
};

// The receive rows end their codes as they always have ("POM", "MP0").
const DirectionTexts kReceive = {
    MP("2U#PktR"),
    "    " M("4") "Pkt/Second:" M("0") "  %#s" M("P0") "  " M("I3G") "(" M("U#MPRc") "%#s" M("PI") " %% mcast,"
    " " M("U#BPRc") "%#s" M("PI") " %% bcast)" M("POM") "\r",
    "    " M("4") "Pkt/Second:" M("0") "  %#s" M("P0") "  " M("I3G") "(" M("U#MPRc") "%#s" M("PI") " %% multicast)" M(
        "0PM") "\r",
    MP("2U#BytR"),
    MP("U#BitR"),
    MP("3U#EMRc"),
    MP("2U#EMRc"),
    "    " M("4") "Err/Minute:" M("0") "  %#s" M("P0") "  " M("I3G") "(" M("U#CErR") "%lu" M("PI") "  errors ignored)" M(
        "P0M") "\r",
    "    " M("4") "Err/Minute:" M("0") "  %#s" M("P0") "  " M("I3G") "(" M("U#CErR") "%lu" M("PI") "  errors)" M(
        "P0M") "\r",
    MP("3U#DMRc"),
    MP("2U#DMRc"),
    "    " M("4") "Disc/Minute:" M("0") " %#s" M("P0") "  " M("I3G") "(" M("U#CDsR") "%lu" M("PI") "  discards ignored)" M(
        "P0M") "\r",
    "    " M("4") "Disc/Minute:" M("0") " %#s" M("P0") "  " M("I3G") "(" M("U#CDsR") "%lu" M("PI") "  discards)" M(
        "P0M") "\r",
    "    " M("4") "Percent Err:" M("0") " " M("2U#EPRc") "%#s" M("P0") " %%  " M("I3G") "(" M("U#CPkR") "%lu" M(
        "PI") "  pkts w/o error)" M("MP0") "\r",
};

}  // namespace

// Prints the overall utilization and error share, then runs one loop body for transmit and
// receive, then adds the Camar figure and the age of the data. The five buffers are shared by all
// sections, so a value lasts only until its row is printed.
void CLink::PrintInterfaceStats(CStream* stream) {
    Str255 percent, speed, duplex, rate, other;
    stream->Printf(M("B5") "Interface Statistics" M("0P") "\r");

    UInt8 status = kStatsGood;
    GetUtilization(&status).ToString(percent);
    LinkSpeedToString(GetSpeed(), HasHighSpeedLink(), speed);
    LinkDuplexToString(IsFullDuplex(), duplex);
    // The wrap test comes first, so if both flags are set the figure is still shown, with a star
    // and its explanation.
    if (status & kStatsWrapped) {
        stream->Printf("  " M("4") "Utilization:" M("0") "  " M("2U#Util") "%#s" M("P0") " %%" M("1") "*" M("0") " " M(
                           "I3G") "(of " M("U#Band") "%#s" M("PI") "  %#s bandwidth)" M("0PM") "\r",
                       percent, speed, duplex);
        stream->Printf("  " M("1") "* = a MIB counter has wrapped." M("0") "\r");
    } else if (status & kStatsNone) {
        // The text "n/a" takes the figure's place, so this format has one argument fewer: percent
        // is left out.
        stream->Printf("  " M("4") "Utilization:" M("0") "   " M("2U#Util") "n/a" M("P0") " %%  " M("I3G") "(of " M(
                           "U#Band") "%#s" M("PI") "  %#s bandwidth)" M("0PM") "\r",
                       speed, duplex);
    } else {
        stream->Printf("  " M("4") "Utilization:" M("0") "  " M("2U#Util") "%#s" M("P0") " %%  " M("I3G") "(of " M(
                           "U#Band") "%#s" M("PI") "  %#s bandwidth)" M("0PM") "\r",
                       percent, speed, duplex);
    }
    GetErrorPercent().ToString(percent);
    stream->Printf("  " M("4") "Percent Err:" M("0") "  " M("2U#EPct") "%#s" M("P0") " %%  " M("I3G") "(" M(
                       "U#CPTt") "%lu" M("PI") "  pkts w/o error)" M("M0P") "\r",
                   percent, GetTotalPacketsNoErr());

    // FALSE comes first, so transmit precedes receive. Each getter and text below is picked by the
    // same flag; a row added for one direction needs its counterpart for the other.
    for (Boolean in : {FALSE, TRUE}) {
        const DirectionTexts& t = in ? kReceive : kTransmit;
        (in ? GetInUtil() : GetOutUtil()).ToString(percent);
        if (in)
            stream->Printf("  " M("5") "Receive Statistics" M("0P") "     " M("I3G") "(" M("U#UtRc") "%#s" M(
                               "PI") " %% utilization)" M("0PM") "\r",
                           percent);
        else
            stream->Printf("  " M("5") "Transmit Statistics" M("P0") "    " M("I3G") "(" M("U#UtTr") "%#s" M(
                               "PI") " %% utilization)" M("P0M") "\r",
                           percent);

        (in ? GetInPkts() : GetOutPkts()).ToString(rate, t.pktLabel);
        // The broadcast share is shown only for links with the extended counters; otherwise the
        // row has the multicast share alone, and other is neither filled nor used.
        if (HasIfGroup()) {
            (in ? GetInMulticastPercent() : GetOutMulticastPercent()).ToString(percent);
            (in ? GetInBroadcastPercent() : GetOutBroadcastPercent()).ToString(other);
            stream->Printf(t.pktWithGroup, rate, percent, other);
        } else {
            (in ? GetInMulticastPercent() : GetOutMulticastPercent()).ToString(percent);
            stream->Printf(t.pktWithoutGroup, rate, percent);
        }

        // Still holds the flags of the utilization or of the previous direction; reset so that the
        // star below speaks for this byte rate alone.
        status = kStatsGood;
        (in ? GetInBytes(&status) : GetOutBytes(&status)).ToString(rate, t.byteLabel);
        stream->Printf("    " M("4") "Byte/Second:" M("0") " %#s" M("P0"), rate);
        // Star or blank, one visible character either way, so the bit rate after it stays in its
        // column.
        stream->Printf((status & kStatsWrapped) ? M("1") "*" M("0") : " ");
        (in ? GetInBits() : GetOutBits()).ToString(rate, t.bitLabel);
        // The figure stands inside parentheses, where blanks in it would leave gaps.
        UString::RemoveWhiteSpace(rate);
        stream->Printf(" " M("I3G") "(%#s" M("PI") "  bps)" M("P0M") "\r", rate);

        RRatePerMin errs = in ? GetInErrs() : GetOutErrs();
        UInt32 errTotal = in ? GetInTotalErrors() : GetOutTotalErrors();
        // Ignoring errors changes the anchor and the wording of this row; the rate and total
        // passed to it are the same in both branches.
        if (IgnoreErrors()) {
            errs.ToString(rate, t.errIgnoredLabel);
            stream->Printf(t.errIgnored, rate, errTotal);
        } else {
            errs.ToString(rate, t.errLabel);
            stream->Printf(t.err, rate, errTotal);
        }
        RRatePerMin discards = in ? GetInDiscards() : GetOutDiscards();
        UInt32 discTotal = in ? GetInTotalDiscards() : GetOutTotalDiscards();
        // A separate option of the device, so errors may be ignored while discards count, or the
        // other way round.
        if (IgnoreDiscards()) {
            discards.ToString(rate, t.discIgnoredLabel);
            stream->Printf(t.discIgnored, rate, discTotal);
        } else {
            discards.ToString(rate, t.discLabel);
            stream->Printf(t.disc, rate, discTotal);
        }
        (in ? GetInErrPercent() : GetOutErrPercent()).ToString(percent);
        stream->Printf(t.percentErr, percent, in ? GetInTotalPacketsNoErr() : GetOutTotalPacketsNoErr());
    }

    // Only negative (CAMar) types get this section. The figure is read as a signed 16-bit number,
    // so 0xFFFF counts as -1 and, like 0, prints nothing.
    if (itsType < 0 && SInt16(NEDGetPercentBusy()) > 0) {
        stream->Printf(M("B5") "Camar Statistics" M("0P") "\r");
        stream->Printf("  " M("4") "Percent Busy:" M("0") " %3d %%\r", SInt32(SInt16(NEDGetPercentBusy())));
    }
    // Without a valid update time there is neither a time nor a period to print, so a single
    // notice replaces the closing row.
    if (!GetTimeWhenStatsUpdated().IsValid()) {
        stream->Printf(M("I1G") "Interface data has not been updated." M("0PM") "\r");
    } else {
        // rate and other now hold the time and the sample length; their earlier contents are
        // already printed. A valid time does not imply a usable sample, so StatsAvailable is asked
        // before the period is read.
        GetTimeWhenStatsUpdated().GetString_MonthDD_HHMMSS(rate);
        if (StatsAvailable())
            RTimeTicks(GetSamplePeriod()).GetElapsedTimeString(other, 2);
        else
            UString::Printf(other, "Not Available");
        stream->Printf(M("I3G") "Last updated %#s; sample: %#s." M("0PM") "\r", rate, other);
    }
}

// --- Web pages and the debug line

Boolean CLink::DoHTMLMethod(CWebStream* stream, const unsigned char* method) {
    // Tested first because the pop-up needs no page name. Any other method goes through
    // GetNickName, which asserts that the link has a device.
    if (IsPopupTextMethod(method)) return DoHTMLMethod_PopupText(stream);
    Str255 name;
    GetNickName(name);
    return WriteMapPage(stream, method, name);
}

Boolean CLink::DoHTMLMethod_PopupText(CWebStream* stream) { return InsertPopupText(stream, FALSE); }

void CLink::LogUtilizationCalculation(RPercent percent) {
    // A program running without the dispatcher has nowhere to log, so the call does nothing.
    if (!gInternetDispatcher) return;
    Str255 device, percentText;
    GetDeviceNickName(device);
    percent.ToString(percentText);
    // Both samples are written out so that the percentage can be checked by hand: 125000 more
    // octets over 100 ticks, one second, are 1000000 bits per second, or 10 % of bps=10000000. On
    // a high-speed link bps is in megabits, as GetSpeed returns it.
    LinkTrafficStats now, prev;
    GetCurrStats(&now);
    GetPrevStats(&prev);
    gInternetDispatcher->CustomLogPrintf(
        "dbug"_p,
        "%#s UTIL[%lu]=%#s? %#s: upTimeNow=%lu, upTimePrev=%lu; inOctetNow=%lu, inOctetPrev=%lu; "
        "outOctetNow=%lu, outOctetPrev=%lu; bps=%lu",
        device, UInt32(itsID), percentText, IsFullDuplex() ? "FullDuplex" : "Baseband", now.sysUpTime, prev.sysUpTime,
        now.inOctetsLo, prev.inOctetsLo, now.outOctetsLo, prev.outOctetsLo, GetSpeed());
}
